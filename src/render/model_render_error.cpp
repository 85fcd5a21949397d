/*
 * Maps each ModelRenderError kind to the fixed sentence used as the error's description.
 */
#include "render/model_render_error.h"

namespace orvanel {

std::string ModelRenderError::message(Kind kind) {
  switch (kind) {
    case Kind::gpuUnavailable:
      return "Metal device unavailable. SceneKit offscreen rendering requires GPU access.";
    case Kind::invalidOutputDestination:
      return "The requested renderer output destination is invalid.";
    case Kind::explicitPoseOutputRequiresOnePage:
      return "This explicit pose plan does not fit in one PNG. Use --output-directory.";
    case Kind::explicitPoseTilesTooSmall:
      return "Every pose tile in a single PNG must be at least 128 by 128 pixels. Use a larger "
             "output or --output-directory.";
    case Kind::explicitPoseResultMissing:
      return "The explicit pose renderer did not produce the requested PNG.";
    case Kind::outputTooLarge:
      return "Render width and height must be at most 8192 pixels and 16777216 pixels in total.";
  }
  // Reached only for a value outside the listed enumerators, which gets an empty message.
  return {};
}

}  // namespace orvanel
