#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::import::usd {

/// A USD model (USDA, USDC or USDZ) could not be loaded: the description is one English
/// sentence naming the file and the problem. The USD reader's one public error type: the
/// errors of its layer readers are reported through it.
class UsdLoadError : public Error {
 public:
  UsdLoadError(const std::string& fileName, const std::string& problem);

  const std::string& fileName() const { return fileName_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string fileName_;
  std::string problem_;
};

}  // namespace orvanel::import::usd
