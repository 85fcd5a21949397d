#include "render/contact_sheet_render_error.h"

namespace orvanel {

std::string ContactSheetRenderError::message(Kind kind) {
  switch (kind) {
    case Kind::invalidLayout:
      return "Contact-sheet rendering requires contact-4 or contact-6.";
    case Kind::invalidOutputSize:
      return "Contact-sheet width and height must be positive and representable.";
    case Kind::invalidBackground:
      return "Contact-sheet color components must be finite values between 0 and 1.";
    case Kind::invalidFieldOfView:
      return "Contact-sheet field of view must be greater than 0 and less than 180 degrees.";
    case Kind::gpuUnavailable:
      return "Metal device unavailable. SceneKit offscreen rendering requires GPU access.";
    case Kind::bitmapCreationFailed:
      return "The contact-sheet bitmap could not be created.";
    case Kind::imageConversionFailed:
      return "A rendered contact-sheet view could not be converted to an image.";
    case Kind::pngEncodingFailed:
      return "The contact sheet could not be encoded as PNG.";
  }
  return {};
}

}  // namespace orvanel
