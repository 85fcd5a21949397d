/*
 * Defines the read error, whose message wraps a problem clause with the document's identifier in
 * quotes.
 */
#include "import/usd/mtlx/materialx_read_error.h"

#include <utility>

namespace orvanel::import::usd::detail {

// The problem is passed as a bare clause; the trailing period is added here.
MaterialxReadError::MaterialxReadError(std::string identifier, std::string problem)
    : Error("The MaterialX document \"" + identifier + "\" cannot be read: " + problem + "."),
      identifier_(std::move(identifier)),
      problem_(std::move(problem)) {}

}  // namespace orvanel::import::usd::detail
