#pragma once

#include <cstdint>
#include <span>

#include "platform/image/image_header.h"
#include "platform/image/image_reduction_plan.h"
#include "platform/image/jpeg_decoder.h"
#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// Decodes a PNG, JPEG, TGA or BMP image held in memory into 8-bit RGBA with straight alpha,
/// reduced by `halvings` halvings (see HalvingAccumulator): a PNG is reduced row by row as
/// libpng decodes it (Apple's CgBI variant, which libpng does not read, is refused), a JPEG is
/// scaled by libjpeg as it is decoded and its rows reduced further, a TGA or BMP is decoded whole
/// by stb_image and then reduced. The header is read first, as
/// readImageHeader reads it, and must be `planned` (the header the decode was planned from)
/// before any pixel is decoded. Throws ImageError: headerChanged when it is not, and as
/// readImageHeader and decodeJpeg throw; imageUndecodable for corrupt data. Throws
/// RenderCancelledError when cancellation is requested during a long decode.
RgbaImage decodeImage(std::span<const std::uint8_t> bytes, const ImageHeader& planned,
                      int maximumSide, int halvings);

/// As above, for the header the bytes declare (read first, within the same limits).
RgbaImage decodeImage(std::span<const std::uint8_t> bytes, int maximumSide, int halvings = 0);

}  // namespace orvanel::image
