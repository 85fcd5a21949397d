#pragma once

#include <cstdint>
#include <string>

#include "platform/error/error.h"

namespace orvanel::image {

/// The one error type of the image library: canvases that cannot be made, images that cannot be
/// decoded or are larger than allowed, and PNG encoding failures.
class ImageError : public Error {
 public:
  enum class Kind {
    canvasCreationFailed,
    pngEncodingFailed,
    pngDecodingFailed,
    imageTooLarge,
    imageUndecodable,
    pixelLimitExceeded,
    headerChanged,
  };

  /// A canvas of the given size cannot be made (a side below 1 or a size beyond memory limits).
  static ImageError canvasCreationFailed(int width, int height);
  /// libpng refused to encode an image.
  static ImageError pngEncodingFailed(const std::string& reason);
  /// The bytes are not a PNG image libpng can read.
  static ImageError pngDecodingFailed(const std::string& reason);
  /// The image's width or height exceeds the allowed maximum side.
  static ImageError imageTooLarge(int width, int height, int maximumSide);
  /// The bytes are not an image of a supported format, or are corrupt.
  static ImageError imageUndecodable(const std::string& reason);
  /// The image has more pixels than one image may have.
  static ImageError imageHasTooManyPixels(int width, int height, std::uint64_t maximumPixels);
  /// The image's header no longer declares what it declared when its decode was planned.
  static ImageError headerChanged();

  Kind kind() const noexcept { return kind_; }

 private:
  ImageError(Kind kind, std::string description) : Error(std::move(description)), kind_(kind) {}
  Kind kind_;
};

}  // namespace orvanel::image
