#pragma once

#include <cstdint>
#include <span>

#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// Decodes a PNG, JPEG, TGA or BMP image held in memory into 8-bit RGBA with straight alpha.
/// The header is read first: an image wider or taller than `maximumSide` pixels (the GPU's
/// maximum texture size) is refused before its pixels are decoded.
/// Throws ImageError: imageTooLarge for an oversize image, imageUndecodable for bytes of another
/// format, corrupt data or an empty buffer.
RgbaImage decodeImage(std::span<const std::uint8_t> bytes, int maximumSide);

}  // namespace orvanel::image
