#pragma once

#include <array>
#include <cstdint>

#include "platform/scene/material_property.h"

namespace orvanel::testing {

/// The texel at (x, y) of a property's image as the renderer samples it, as bytes: read in the
/// property's image encoding (else sRGB colour when `colorSlot`, linear values otherwise), its
/// channel mapping applied and clamped, and written back in the slot's own encoding, as an image
/// made for the slot would hold it. All zero when the image has no pixels.
std::array<std::uint8_t, 4> sampledTexel(const sg::MaterialProperty& property, int x, int y,
                                         bool colorSlot = false);

}  // namespace orvanel::testing
