#include "platform/image/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/image/image_error.h"

namespace orvanel::image {
namespace {

constexpr int kMaximumSide = 32768;

// round(value / 255) for 0 <= value <= 255 * 255, exact (value / 255 is never a half).
constexpr std::uint32_t divide255(std::uint32_t value) {
  return (value + 127) / 255;
}

std::uint8_t toByte(double component) {
  if (!(component > 0)) {
    return 0;
  }
  if (component >= 1) {
    return 255;
  }
  return static_cast<std::uint8_t>(std::lround(component * 255.0));
}

struct Premultiplied {
  std::uint32_t r, g, b, a;
};

Premultiplied premultiply(const std::uint8_t* straight) {
  const std::uint32_t a = straight[3];
  return {divide255(straight[0] * a), divide255(straight[1] * a), divide255(straight[2] * a), a};
}

void composeOver(std::uint8_t* destination, const Premultiplied& source) {
  const std::uint32_t inverse = 255 - source.a;
  destination[0] = static_cast<std::uint8_t>(
      std::min<std::uint32_t>(255, source.r + divide255(destination[0] * inverse)));
  destination[1] = static_cast<std::uint8_t>(
      std::min<std::uint32_t>(255, source.g + divide255(destination[1] * inverse)));
  destination[2] = static_cast<std::uint8_t>(
      std::min<std::uint32_t>(255, source.b + divide255(destination[2] * inverse)));
  destination[3] = static_cast<std::uint8_t>(
      std::min<std::uint32_t>(255, source.a + divide255(destination[3] * inverse)));
}

// Bilinear sample of the premultiplied source at a continuous position in pixel units, with
// edge clamping. Weighting happens on premultiplied values so transparent texels carry no colour.
Premultiplied sampleBilinear(const RgbaImage& source, double sx, double sy) {
  sx = std::clamp(sx, 0.0, static_cast<double>(source.width - 1));
  sy = std::clamp(sy, 0.0, static_cast<double>(source.height - 1));
  const int x0 = static_cast<int>(sx);
  const int y0 = static_cast<int>(sy);
  const int x1 = std::min(x0 + 1, source.width - 1);
  const int y1 = std::min(y0 + 1, source.height - 1);
  const double fx = sx - x0;
  const double fy = sy - y0;
  const Premultiplied p00 = premultiply(source.pixel(x0, y0));
  const Premultiplied p10 = premultiply(source.pixel(x1, y0));
  const Premultiplied p01 = premultiply(source.pixel(x0, y1));
  const Premultiplied p11 = premultiply(source.pixel(x1, y1));
  auto mix = [&](std::uint32_t v00, std::uint32_t v10, std::uint32_t v01, std::uint32_t v11) {
    const double top = v00 + (static_cast<double>(v10) - v00) * fx;
    const double bottom = v01 + (static_cast<double>(v11) - v01) * fx;
    return static_cast<std::uint32_t>(std::lround(top + (bottom - top) * fy));
  };
  Premultiplied result{mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
                       mix(p00.b, p10.b, p01.b, p11.b), mix(p00.a, p10.a, p01.a, p11.a)};
  result.r = std::min(result.r, result.a);
  result.g = std::min(result.g, result.a);
  result.b = std::min(result.b, result.a);
  return result;
}

}  // namespace

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
  if (width < 1 || height < 1 || width > kMaximumSide || height > kMaximumSide) {
    throw ImageError::canvasCreationFailed(width, height);
  }
  pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

void Canvas::clear() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
}

void Canvas::fill(const SrgbColor& color) {
  const std::uint8_t straight[4] = {toByte(color.red), toByte(color.green), toByte(color.blue),
                                    toByte(color.alpha)};
  const Premultiplied source = premultiply(straight);
  for (std::size_t offset = 0; offset < pixels_.size(); offset += 4) {
    composeOver(pixels_.data() + offset, source);
  }
}

void Canvas::draw(const RgbaImage& source, const CanvasRect& rect) {
  if (source.empty() || rect.width <= 0 || rect.height <= 0 ||
      source.pixels.size() < static_cast<std::size_t>(source.width) * source.height * 4) {
    return;
  }
  // The rectangle's top row in canvas rows counted from the top.
  const long long rectTop = static_cast<long long>(height_) - rect.y - rect.height;
  const long long firstRow = std::max<long long>(0, rectTop);
  const long long lastRow = std::min<long long>(height_, rectTop + rect.height);
  const long long firstColumn = std::max<long long>(0, rect.x);
  const long long lastColumn =
      std::min<long long>(width_, static_cast<long long>(rect.x) + rect.width);
  const bool sameSize = source.width == rect.width && source.height == rect.height;
  const double scaleX = static_cast<double>(source.width) / rect.width;
  const double scaleY = static_cast<double>(source.height) / rect.height;

  for (long long row = firstRow; row < lastRow; ++row) {
    const long long v = row - rectTop;
    std::uint8_t* destination =
        pixels_.data() + (static_cast<std::size_t>(row) * width_ + firstColumn) * 4;
    for (long long column = firstColumn; column < lastColumn; ++column, destination += 4) {
      const long long u = column - rect.x;
      const Premultiplied texel =
          sameSize ? premultiply(source.pixel(static_cast<int>(u), static_cast<int>(v)))
                   : sampleBilinear(source, (u + 0.5) * scaleX - 0.5, (v + 0.5) * scaleY - 0.5);
      composeOver(destination, texel);
    }
  }
}

namespace {

// Premultiplied to straight alpha, from `source` into `destination` (which may be the same
// bytes); a pixel of alpha 0 becomes (0, 0, 0, 0).
void unpremultiply(const std::uint8_t* source, std::uint8_t* destination, std::size_t size) {
  for (std::size_t offset = 0; offset < size; offset += 4) {
    const std::uint32_t a = source[offset + 3];
    if (a == 0) {
      std::memset(destination + offset, 0, 4);
      continue;
    }
    for (int channel = 0; channel < 3; ++channel) {
      const std::uint32_t value = (source[offset + channel] * 255u + a / 2) / a;
      destination[offset + channel] =
          static_cast<std::uint8_t>(std::min<std::uint32_t>(255, value));
    }
    destination[offset + 3] = static_cast<std::uint8_t>(a);
  }
}

}  // namespace

RgbaImage Canvas::image() const {
  RgbaImage result(width_, height_);
  unpremultiply(pixels_.data(), result.pixels.data(), pixels_.size());
  return result;
}

RgbaImage Canvas::takeImage() {
  RgbaImage result;
  result.width = width_;
  result.height = height_;
  unpremultiply(pixels_.data(), pixels_.data(), pixels_.size());
  result.pixels = std::move(pixels_);
  pixels_.clear();
  width_ = 0;
  height_ = 0;
  return result;
}

}  // namespace orvanel::image
