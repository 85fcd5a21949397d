#pragma once

#include "platform/error/error.h"

#include <string>

namespace orvanel::import::usd::detail {

/// A MaterialX document that cannot be read: not well-formed XML, no <materialx> root, or past
/// the reader's limits. The description names the document and the problem in one sentence.
/// Internal to the USD reader, which reports it as a UsdLoadError or as a layer left out.
class MaterialxReadError : public Error {
 public:
  MaterialxReadError(std::string identifier, std::string problem);

  /// The document's identifier as given to the reader (usually its file name).
  const std::string& identifier() const noexcept { return identifier_; }
  /// What is wrong, as a clause without the file name ("it nests elements too deeply").
  const std::string& problem() const noexcept { return problem_; }

 private:
  std::string identifier_;
  std::string problem_;
};

}  // namespace orvanel::import::usd::detail
