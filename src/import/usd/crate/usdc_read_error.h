#pragma once

#include "platform/error/error.h"

#include <string>

namespace orvanel::import::usd::detail {

/// A USDC (crate) layer that cannot be read: not a crate file, an unsupported version, or
/// damaged data. The description names the file and the problem in one sentence. Internal to the
/// USD reader, which reports it as a UsdLoadError or as a layer left out.
class UsdcReadError : public Error {
 public:
  UsdcReadError(std::string identifier, std::string problem);

  /// The layer's identifier as given to the reader (usually its file name).
  const std::string& identifier() const noexcept { return identifier_; }
  /// What is wrong, as a clause without the file name ("the table of contents lies past the
  /// end of the file").
  const std::string& problem() const noexcept { return problem_; }

 private:
  std::string identifier_;
  std::string problem_;
};

}  // namespace orvanel::import::usd::detail
