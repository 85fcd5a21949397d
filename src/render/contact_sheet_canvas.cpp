#include "render/contact_sheet_canvas.h"

#include "platform/image/image_error.h"
#include "platform/image/png_codec.h"
#include "render/contact_sheet_render_error.h"

namespace orvanel {

namespace {

image::Canvas makeCanvas(int width, int height) {
  try {
    return image::Canvas(width, height);
  } catch (const image::ImageError&) {
    throw ContactSheetRenderError(ContactSheetRenderError::Kind::bitmapCreationFailed);
  } catch (const std::bad_alloc&) {
    throw ContactSheetRenderError(ContactSheetRenderError::Kind::bitmapCreationFailed);
  }
}

}  // namespace

ContactSheetCanvas::ContactSheetCanvas(int width, int height,
                                       const std::optional<image::SrgbColor>& background)
    : canvas_(makeCanvas(width, height)) {
  if (background) {
    canvas_.fill(*background);
  } else {
    canvas_.clear();
  }
}

void ContactSheetCanvas::draw(const image::RgbaImage& tile, const image::CanvasRect& rect) {
  canvas_.draw(tile, rect);
}

std::vector<std::uint8_t> ContactSheetCanvas::encodePng(const RenderCancellation& cancellation) {
  cancellation.check();
  const image::RgbaImage picture = canvas_.takeImage();
  std::vector<std::uint8_t> bytes;
  try {
    bytes = image::encodePng(picture);
  } catch (const image::ImageError&) {
    throw ContactSheetRenderError(ContactSheetRenderError::Kind::pngEncodingFailed);
  }
  cancellation.check();
  return bytes;
}

}  // namespace orvanel
