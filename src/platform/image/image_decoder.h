#pragma once

#include <cstdint>
#include <span>

#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// The largest width or height of an image decoded from a model file: the largest texture side
/// of any GPU the renderer supports. Larger images are refused before their pixels are decoded
/// (textures beyond a smaller device's own limit are drawn untextured).
inline constexpr int kMaximumTextureSide = 16384;

/// Decodes a PNG, JPEG, TGA or BMP image held in memory into 8-bit RGBA with straight alpha.
/// The header is read first: an image wider or taller than `maximumSide` pixels (the GPU's
/// maximum texture size) is refused before its pixels are decoded.
/// Throws ImageError: imageTooLarge for an oversize image, imageUndecodable for bytes of another
/// format, corrupt data or an empty buffer.
RgbaImage decodeImage(std::span<const std::uint8_t> bytes, int maximumSide);

}  // namespace orvanel::image
