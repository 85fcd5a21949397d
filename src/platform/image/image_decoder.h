#pragma once

#include <cstdint>
#include <span>

#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// The largest width or height of an image decoded from a model file: the largest texture side
/// of any GPU the renderer supports. Larger images are refused before their pixels are decoded
/// (textures beyond a smaller device's own limit are drawn untextured).
inline constexpr int kMaximumTextureSide = 16384;

/// The most pixels one decoded image may have (8192 x 8192), whatever its sides.
inline constexpr std::uint64_t kMaximumImagePixels = std::uint64_t{8192} * 8192;

/// The most pixels the images of one model may decode to in all (256 Mi pixels, 1 GiB of RGBA).
inline constexpr std::uint64_t kMaximumModelImagePixels = std::uint64_t{256} * 1024 * 1024;

/// The most scans a JPEG may have. Encoders write at most a few dozen (progressive JPEGs about
/// ten); every scan of a progressive JPEG makes the decoder pass over the whole image again.
inline constexpr int kMaximumJpegScans = 100;

/// The pixels the images of one model may still decode to, shared by the decodes of one load.
class PixelBudget {
 public:
  explicit PixelBudget(std::uint64_t pixels) : total_(pixels), remaining_(pixels) {}

  std::uint64_t total() const { return total_; }
  std::uint64_t remaining() const { return remaining_; }
  /// Takes `pixels` from the budget; false, taking nothing, when fewer remain.
  bool take(std::uint64_t pixels) {
    if (pixels > remaining_) {
      return false;
    }
    remaining_ -= pixels;
    return true;
  }

 private:
  std::uint64_t total_;
  std::uint64_t remaining_;
};

/// Decodes a PNG, JPEG, TGA or BMP image held in memory into 8-bit RGBA with straight alpha.
/// The header is read first: an image wider or taller than `maximumSide` pixels (the GPU's
/// maximum texture size), with more than kMaximumImagePixels pixels, with more pixels than
/// `budget` has left (when given; the image's pixels are then taken from it), or a JPEG with
/// more than kMaximumJpegScans scans is refused before its pixels are decoded.
/// Throws ImageError: imageTooLarge for an oversize side, pixelLimitExceeded for too many pixels,
/// imageUndecodable for bytes of another format, corrupt data, an empty buffer or too many scans.
RgbaImage decodeImage(std::span<const std::uint8_t> bytes, int maximumSide,
                      PixelBudget* budget = nullptr);

/// The number of scans (start-of-scan markers) of a JPEG, counted by walking its markers and
/// skipping entropy-coded data; 0 for bytes that are not a JPEG.
int jpegScanCount(std::span<const std::uint8_t> bytes);

}  // namespace orvanel::image
