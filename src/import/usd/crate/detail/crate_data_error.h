#pragma once

#include <stdexcept>
#include <string>

namespace orvanel::import::usd::detail {

/// Raised by the crate decoding steps, which do not know the file's name; the reader's entry
/// point turns it into a `UsdcReadError` naming the file. `what()` is a clause such as "the
/// PATHS section ends before its data".
class CrateDataError : public std::runtime_error {
 public:
  explicit CrateDataError(const std::string& problem) : std::runtime_error(problem) {}
};

}  // namespace orvanel::import::usd::detail
