#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel {

/// Failures of contact-sheet and explicit-pose page rendering.
class ContactSheetRenderError : public Error {
 public:
  enum class Kind {
    invalidLayout,
    invalidOutputSize,
    invalidBackground,
    invalidFieldOfView,
    gpuUnavailable,
    bitmapCreationFailed,
    imageConversionFailed,
    pngEncodingFailed,
  };

  explicit ContactSheetRenderError(Kind kind) : Error(message(kind)), kind_(kind) {}

  Kind kind() const noexcept { return kind_; }

  /// The fixed sentence of each case.
  static std::string message(Kind kind);

 private:
  Kind kind_;
};

}  // namespace orvanel
