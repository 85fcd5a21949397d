#include "support/sampled_texel.h"

#include <algorithm>
#include <cmath>

namespace orvanel::testing {
namespace {

double linearFromSrgb(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double srgbFromLinear(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

}  // namespace

std::array<std::uint8_t, 4> sampledTexel(const sg::MaterialProperty& property, int x, int y,
                                         bool colorSlot) {
  const sg::MaterialImage* image = property.image();
  const image::RgbaImage* pixels =
      image != nullptr && image->image ? image->image->pixels() : nullptr;
  if (pixels == nullptr || x >= pixels->width || y >= pixels->height) {
    return {};
  }
  const bool readSrgb =
      property.imageEncoding ? *property.imageEncoding == sg::ImageEncoding::srgb : colorSlot;
  glm::dvec4 texel;
  for (int c = 0; c < 4; ++c) {
    const double byte = pixels->pixel(x, y)[c] / 255.0;
    texel[c] = c < 3 && readSrgb ? linearFromSrgb(byte) : byte;
  }
  const glm::dvec4 mapped =
      glm::clamp(property.imageChannels * texel + property.imageOffset, 0.0, 1.0);
  std::array<std::uint8_t, 4> result{};
  for (int c = 0; c < 4; ++c) {
    const double value = c < 3 && colorSlot ? srgbFromLinear(mapped[c]) : mapped[c];
    result[c] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
  }
  return result;
}

}  // namespace orvanel::testing
