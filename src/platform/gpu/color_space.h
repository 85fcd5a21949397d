#pragma once

#include <cstdint>
#include <span>

#include <glm/glm.hpp>

#include "platform/image/rgba_image.h"

namespace orvanel::gpu::detail {

/// The sRGB transfer function: an encoded component (0…1) to linear light.
double srgbToLinear(double encoded);
/// Linear light (0…1, clamped) to an sRGB byte, rounded to nearest.
std::uint8_t linearToSrgbByte(double linear);

/// An sRGB colour with straight alpha as the renderer's linear, non-premultiplied colour.
glm::vec4 linearColor(double red, double green, double blue, double alpha);

/// Converts framebuffer bytes (sRGB-encoded premultiplied linear colour, bottom row first as
/// OpenGL reads them) into an image with straight alpha, top row first. Opaque and fully
/// transparent pixels convert exactly; partly covered pixels are divided by alpha in linear light.
image::RgbaImage framebufferToImage(std::span<const std::uint8_t> bottomUpPremultiplied, int width,
                                    int height);

}  // namespace orvanel::gpu::detail
