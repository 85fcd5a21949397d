#include "platform/gpu/color_space.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace orvanel::gpu::detail {
namespace {

std::array<double, 256> makeDecodeTable() {
  std::array<double, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] = srgbToLinear(i / 255.0);
  }
  return table;
}

}  // namespace

double srgbToLinear(double encoded) {
  if (!(encoded > 0)) {
    return 0;
  }
  if (encoded >= 1) {
    return 1;
  }
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

std::uint8_t linearToSrgbByte(double linear) {
  if (!(linear > 0)) {
    return 0;
  }
  if (linear >= 1) {
    return 255;
  }
  const double encoded =
      linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(encoded * 255.0));
}

glm::vec4 linearColor(double red, double green, double blue, double alpha) {
  return glm::vec4(static_cast<float>(srgbToLinear(red)), static_cast<float>(srgbToLinear(green)),
                   static_cast<float>(srgbToLinear(blue)),
                   static_cast<float>(std::clamp(std::isnan(alpha) ? 0.0 : alpha, 0.0, 1.0)));
}

image::RgbaImage framebufferToImage(std::span<const std::uint8_t> bottomUpPremultiplied, int width,
                                    int height) {
  static const std::array<double, 256> decode = makeDecodeTable();
  image::RgbaImage result(width, height);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* source =
        bottomUpPremultiplied.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes;
    std::uint8_t* destination = result.pixels.data() + static_cast<std::size_t>(row) * rowBytes;
    std::memcpy(destination, source, rowBytes);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = destination + static_cast<std::size_t>(x) * 4;
      const std::uint8_t alpha = pixel[3];
      if (alpha == 255) {
        continue;
      }
      if (alpha == 0) {
        pixel[0] = pixel[1] = pixel[2] = 0;
        continue;
      }
      const double coverage = alpha / 255.0;
      for (int c = 0; c < 3; ++c) {
        pixel[c] = linearToSrgbByte(decode[pixel[c]] / coverage);
      }
    }
  }
  return result;
}

}  // namespace orvanel::gpu::detail
