#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// Encodes an image as an 8-bit RGBA, non-interlaced PNG with no ancillary chunks, so the same
/// pixels always give the same bytes. Compression favours speed (zlib level 1, "sub" filter).
/// Throws ImageError (pngEncodingFailed) for an empty image or when libpng fails.
std::vector<std::uint8_t> encodePng(const RgbaImage& image);

/// Decodes PNG bytes into an 8-bit RGBA image with straight alpha. Throws ImageError
/// (pngDecodingFailed) when the bytes are not a readable PNG.
RgbaImage decodePng(std::span<const std::uint8_t> bytes);

}  // namespace orvanel::image
