#pragma once

#include <cstdint>
#include <vector>

#include "platform/image/rgba_image.h"
#include "platform/image/srgb_color.h"

namespace orvanel::image {

/// A rectangle of whole canvas pixels. The origin is the canvas's bottom-left corner and y grows
/// upward, the coordinate system in which contact-sheet frames are laid out.
struct CanvasRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// An 8-bit RGBA composition canvas in sRGB with premultiplied alpha, initially all zero
/// (transparent black). Colours and images are composed onto it source-over; `image()` returns
/// the result with straight alpha.
///
/// Rounding is exact and fixed: a straight value c with alpha a becomes round(c·a/255); source-over
/// gives s + round(d·(255 − sa)/255) per component; `image()` gives round(p·255/a), and (0,0,0,0)
/// where a is 0.
class Canvas {
 public:
  /// Throws ImageError (canvasCreationFailed) when a side is below 1 or above 32768.
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  /// Sets every pixel to transparent black.
  void clear();
  /// Composes a colour source-over onto the whole canvas. Components are clamped to 0…1 (NaN
  /// counts as 0) and converted to bytes by rounding.
  void fill(const SrgbColor& color);
  /// Draws an image source-over, scaled to exactly fill `rect` and clipped to the canvas. An image
  /// of the rectangle's size is copied pixel for pixel; otherwise it is resampled bilinearly in
  /// premultiplied form. An empty image or rectangle draws nothing.
  void draw(const RgbaImage& source, const CanvasRect& rect);
  /// The canvas content with straight alpha, top row first.
  RgbaImage image() const;
  /// The same content, converted in place and moved out without a copy: a large canvas is then
  /// never held twice. The canvas is left without pixels (0 × 0).
  RgbaImage takeImage();

  /// The premultiplied bytes of the pixel at (x, y), counted from the top-left corner.
  const std::uint8_t* premultipliedPixel(int x, int topY) const {
    return pixels_.data() + (static_cast<std::size_t>(topY) * width_ + x) * 4;
  }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;  // premultiplied, top row first
};

}  // namespace orvanel::image
