/*
 * Builds the description from the identifier in quotes, the problem, and the line and column. Each
 * part is also kept on its own, so callers can rephrase the error without parsing the text.
 */
#include "import/usd/usda/usda_parse_error.h"

namespace orvanel::import::usd::detail {

UsdaParseError::UsdaParseError(std::string identifier, std::size_t line, std::size_t column,
                               std::string problem)
    : Error("Cannot read the USDA file \"" + identifier + "\": " + problem + " at line " +
            std::to_string(line) + ", column " + std::to_string(column) + "."),
      identifier_(std::move(identifier)),
      line_(line),
      column_(column),
      problem_(std::move(problem)) {}

}  // namespace orvanel::import::usd::detail
