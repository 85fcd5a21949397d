#pragma once

#include <cstdint>
#include <span>

#include "platform/image/image_reduction_plan.h"
#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// Decodes a PNG held in memory with libpng, row by row, into 8-bit RGBA with straight alpha
/// (palette, grey, 16-bit and transparency-key images expanded to RGBA), reduced by `halvings`
/// halvings as the rows arrive; an interlaced PNG is decoded whole first. Damaged checksums are
/// ignored. `declared` is the size its header was found to declare. Throws ImageError
/// (imageUndecodable, with libpng's reason) when libpng cannot read the bytes or they declare
/// another size, RenderCancelledError when cancellation is requested while it decodes (checked
/// every 64 rows), std::bad_alloc.
RgbaImage readPngRows(std::span<const std::uint8_t> bytes, ImageSize declared, int halvings);

}  // namespace orvanel::image
