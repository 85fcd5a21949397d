#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/image/canvas.h"
#include "platform/image/rgba_image.h"
#include "platform/image/srgb_color.h"
#include "types/render_cancellation.h"

namespace orvanel {

/// The canvas of one contact sheet or pose page: created at the output size, filled once with
/// the background, tiles drawn into their rectangles in order (a later tile over an earlier one),
/// then encoded as PNG. Failures are reported as ContactSheetRenderError.
class ContactSheetCanvas {
 public:
  /// Creates the canvas and fills it: every pixel becomes `background`, or transparent (all
  /// bytes 0) without one. Throws ContactSheetRenderError (bitmapCreationFailed).
  ContactSheetCanvas(int width, int height, const std::optional<image::SrgbColor>& background);

  int width() const { return canvas_.width(); }
  int height() const { return canvas_.height(); }

  /// Draws `tile` source-over, scaled to fill `rect` (bottom-left origin), clipped to the canvas.
  void draw(const image::RgbaImage& tile, const image::CanvasRect& rect);

  /// The PNG bytes of the canvas, encoded from the canvas's own memory: the canvas is used up
  /// (left without pixels). Tests for cancellation before and after encoding. Throws
  /// ContactSheetRenderError (pngEncodingFailed) or RenderCancelledError.
  std::vector<std::uint8_t> encodePng(const RenderCancellation& cancellation);

 private:
  image::Canvas canvas_;
};

}  // namespace orvanel
