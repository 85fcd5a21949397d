#include "platform/image/image_error.h"

namespace orvanel::image {

ImageError ImageError::canvasCreationFailed(int width, int height) {
  return ImageError(Kind::canvasCreationFailed, "A canvas of " + std::to_string(width) + " x " +
                                                    std::to_string(height) +
                                                    " pixels could not be created.");
}

ImageError ImageError::pngEncodingFailed(const std::string& reason) {
  return ImageError(Kind::pngEncodingFailed,
                    "The image could not be encoded as PNG: " + reason + ".");
}

ImageError ImageError::pngDecodingFailed(const std::string& reason) {
  return ImageError(Kind::pngDecodingFailed, "The PNG image could not be decoded: " + reason + ".");
}

ImageError ImageError::imageTooLarge(int width, int height, int maximumSide) {
  return ImageError(Kind::imageTooLarge, "The image of " + std::to_string(width) + " x " +
                                             std::to_string(height) +
                                             " pixels exceeds the maximum side of " +
                                             std::to_string(maximumSide) + " pixels.");
}

ImageError ImageError::imageUndecodable(const std::string& reason) {
  return ImageError(Kind::imageUndecodable, "The image could not be decoded: " + reason + ".");
}

namespace {

std::string pixelSize(int width, int height) {
  return "The image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

ImageError ImageError::imageHasTooManyPixels(int width, int height, std::uint64_t maximumPixels) {
  return ImageError(Kind::pixelLimitExceeded, pixelSize(width, height) +
                                                  " exceeds the maximum of " +
                                                  std::to_string(maximumPixels) + " pixels.");
}

ImageError ImageError::headerChanged() {
  return ImageError(Kind::headerChanged,
                    "The image's header changed after the image was planned from it.");
}

}  // namespace orvanel::image
