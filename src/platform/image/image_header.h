#pragma once

#include <cstdint>
#include <span>

#include "platform/image/image_reduction_plan.h"

namespace orvanel::image {

/// The largest width or height of an image decoded from a model file: the largest texture side
/// of any GPU the renderer supports. Larger images are refused before their pixels are decoded
/// (textures beyond a smaller device's own limit are drawn untextured).
inline constexpr int kMaximumTextureSide = 16384;

/// The most pixels one decoded image may have (8192 x 8192), whatever its sides.
inline constexpr std::uint64_t kMaximumImagePixels = std::uint64_t{8192} * 8192;

/// The most bytes one byte of deflate data can expand to (258 bytes from a length code and a
/// distance code of one bit each, and a little to spare).
inline constexpr std::uint64_t kDeflateExpansionLimit = 1032;

/// The formats images are decoded from.
enum class ImageFormat { png, jpeg, tga, bmp };

/// What an image's header declares, read before any pixel is decoded: its format, its size and
/// so the work of decoding it. An image is decoded only while its header is still the one its
/// decode was planned from.
struct ImageHeader {
  ImageFormat format = ImageFormat::png;
  ImageSize size;
  /// The work of decoding it, in pixels: one for each pixel decoded, however small it is drawn,
  /// and one more for each byte a decoder holds for the whole image before it hands over its
  /// first row: stb_image's RGBA pixels of a TGA or BMP (four for each pixel), libjpeg's DCT
  /// coefficients of a progressive JPEG (two for each, 64 for each block of each component).
  /// Decoders that hand over rows as they go (libpng, libjpeg for a JPEG of one scan) hold no
  /// more than a few rows.
  std::uint64_t decodeWork = 0;

  friend bool operator==(const ImageHeader&, const ImageHeader&) = default;
};

/// The header of a PNG, JPEG, TGA or BMP image held in memory, read without decoding its pixels
/// and checked against the limits and against what the bytes can hold. Throws ImageError:
/// imageUndecodable for bytes of another format, an empty buffer, a header without pixels, a
/// JPEG of more than kMaximumJpegScans scans or with tables libjpeg refuses, and a size its data
/// cannot hold (uncompressed TGA and BMP rows that are not all there, more RLE-compressed TGA
/// pixels than its packets can repeat, more PNG data than deflate can expand its bytes to);
/// imageTooLarge for a side above `maximumSide` (the GPU's maximum texture size);
/// pixelLimitExceeded for more than kMaximumImagePixels pixels.
ImageHeader readImageHeader(std::span<const std::uint8_t> bytes, int maximumSide);

/// As above, for the image file open at `fd`, reading only as much of it as the header takes
/// (from its start, whatever the descriptor's offset) and checking the size against the file's
/// length; the scans of a JPEG are counted when it is decoded.
ImageHeader readImageHeader(int fd, int maximumSide);

}  // namespace orvanel::image
