#pragma once

#include <cstdint>
#include <span>

#include "platform/image/image_reduction_plan.h"
#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// The largest width or height of an image decoded from a model file: the largest texture side
/// of any GPU the renderer supports. Larger images are refused before their pixels are decoded
/// (textures beyond a smaller device's own limit are drawn untextured).
inline constexpr int kMaximumTextureSide = 16384;

/// The most pixels one decoded image may have (8192 x 8192), whatever its sides.
inline constexpr std::uint64_t kMaximumImagePixels = std::uint64_t{8192} * 8192;

/// The most scans a JPEG may have. Encoders write at most a few dozen (progressive JPEGs about
/// ten); every scan of a progressive JPEG makes the decoder pass over the whole image again.
inline constexpr int kMaximumJpegScans = 100;

/// The size the header of a PNG, JPEG, TGA or BMP image held in memory declares, read without
/// decoding its pixels. Throws ImageError: imageUndecodable for bytes of another format, an
/// empty buffer, a header without pixels or a JPEG of more than kMaximumJpegScans scans,
/// imageTooLarge for a side above `maximumSide` (the GPU's maximum texture size),
/// pixelLimitExceeded for more than kMaximumImagePixels pixels.
ImageSize readImageSize(std::span<const std::uint8_t> bytes, int maximumSide);

/// As readImageSize, for the image file open at `fd`, reading only as much of it as the header
/// takes (from its start, whatever the descriptor's offset); the scans of a JPEG are counted
/// when it is decoded.
ImageSize readImageSize(int fd, int maximumSide);

/// Decodes a PNG, JPEG, TGA or BMP image held in memory into 8-bit RGBA with straight alpha,
/// reduced by `halvings` halvings (see HalvingAccumulator; a PNG is reduced row by row as it is
/// decoded). The header is checked first, as readImageSize does, before any pixel is decoded.
/// Throws ImageError: imageTooLarge, pixelLimitExceeded as readImageSize; imageUndecodable for
/// bytes of another format, corrupt data, an empty buffer or too many scans.
RgbaImage decodeImage(std::span<const std::uint8_t> bytes, int maximumSide, int halvings = 0);

/// The number of scans (start-of-scan markers) of a JPEG, counted by walking its markers and
/// skipping entropy-coded data; 0 for bytes that are not a JPEG.
int jpegScanCount(std::span<const std::uint8_t> bytes);

}  // namespace orvanel::image
