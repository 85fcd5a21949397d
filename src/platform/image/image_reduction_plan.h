#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvanel::image {

/// The smallest larger side an image is reduced to: an image is halved only while its larger
/// side stays at least this long.
inline constexpr int kSmallestReducedSide = 256;

/// The width and height of an image in pixels.
struct ImageSize {
  int width = 0;
  int height = 0;

  /// The bytes of its pixels as 8-bit RGBA.
  std::uint64_t rgbaBytes() const {
    return std::uint64_t{4} * static_cast<std::uint64_t>(width) *
           static_cast<std::uint64_t>(height);
  }
  /// The bytes of an RGBA8 texture of this size with its full chain of smaller levels (each
  /// level half the one before, rounded down, to 1 x 1): about a third more than rgbaBytes.
  std::uint64_t textureBytes() const;
  /// The number of its pixels.
  std::uint64_t pixelCount() const {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  }
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

/// What becomes of one image of a plan: drawn after `halvings` halvings, or left out.
struct PlannedImage {
  int halvings = 0;
  bool leftOut = false;

  friend bool operator==(const PlannedImage&, const PlannedImage&) = default;
};

/// Plans how the images of `sizes` fit `allowanceBytes` of texture memory in all (see
/// ImageSize::textureBytes: what the driver holds of them). While they do not fit, the largest
/// image that can still be halved (see kSmallestReducedSide; the first of equals) is halved; when
/// none can, the largest is left out. Images that fit as they are stay whole. One entry per size,
/// in order.
std::vector<PlannedImage> planImageReductions(std::span<const ImageSize> sizes,
                                              std::uint64_t allowanceBytes);

/// The size of an image of `size` after the halvings of `plan`.
ImageSize plannedSize(ImageSize size, const PlannedImage& plan);

}  // namespace orvanel::image
