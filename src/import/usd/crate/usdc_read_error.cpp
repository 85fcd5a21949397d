/*
 * The base message is built first, while identifier and problem are still intact; only after that
 * are they moved into the members.
 */
#include "import/usd/crate/usdc_read_error.h"

#include <utility>

namespace orvanel::import::usd::detail {

UsdcReadError::UsdcReadError(std::string identifier, std::string problem)
    : Error("The USD crate file \"" + identifier + "\" cannot be read: " + problem + "."),
      identifier_(std::move(identifier)),
      problem_(std::move(problem)) {}

}  // namespace orvanel::import::usd::detail
