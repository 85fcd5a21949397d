#pragma once

#include <cstdint>
#include <span>

#include "platform/image/image_reduction_plan.h"
#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// The size the header of a TGA or BMP image declares, read by stb_image from `header` (the
/// start of the file is enough). Throws ImageError (imageUndecodable) for bytes stb_image
/// does not take for one of these formats.
ImageSize readStbImageSize(std::span<const std::uint8_t> header);

/// Decodes a TGA or BMP image whole with stb_image into 8-bit RGBA, then reduces it by
/// `halvings` halvings (see HalvingAccumulator). `declared` is the size its header was read to
/// declare; a decode of another size is refused. Throws ImageError (imageUndecodable).
RgbaImage decodeWithStb(std::span<const std::uint8_t> bytes, ImageSize declared, int halvings);

}  // namespace orvanel::image
