#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvanel::image {

/// An 8-bit RGBA raster, rows top first, four bytes per pixel, colours in sRGB with straight
/// (not premultiplied) alpha. Textures decoded from model files, snapshots read back from the GPU
/// and composed canvases all use this one type.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  RgbaImage() = default;
  RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

  std::uint8_t* pixel(int x, int y) {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  const std::uint8_t* pixel(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace orvanel::image
