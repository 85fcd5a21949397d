#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel {

/// Failures of one render request that belong to the render service itself.
class ModelRenderError : public Error {
 public:
  enum class Kind {
    gpuUnavailable,
    invalidOutputDestination,
    explicitPoseOutputRequiresOnePage,
    explicitPoseTilesTooSmall,
    explicitPoseResultMissing,
    outputTooLarge,
  };

  explicit ModelRenderError(Kind kind) : Error(message(kind)), kind_(kind) {}

  Kind kind() const noexcept { return kind_; }

  /// The fixed sentence of each case.
  static std::string message(Kind kind);

 private:
  Kind kind_;
};

}  // namespace orvanel
