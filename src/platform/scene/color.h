#pragma once

#include "platform/image/srgb_color.h"

namespace orvanel::sg {

/// A colour as the program hands it to the scene graph: the image library's sRGB colour (red,
/// green, blue in sRGB, straight alpha, each nominally from 0 to 1) with a few shorthands. The
/// renderer converts to linear light. `Color{r, g, b, a}` and `Color{someSrgbColor}` (a named
/// colour, for example) both make one.
struct Color : image::SrgbColor {
  static constexpr Color white() { return {{1.0, 1.0, 1.0, 1.0}}; }
  static constexpr Color black() { return {{0.0, 0.0, 0.0, 1.0}}; }
  /// The clear colour: transparent black.
  static constexpr Color clear() { return {{0.0, 0.0, 0.0, 0.0}}; }

  /// The same colour with another alpha.
  constexpr Color withAlpha(double a) const { return {{red, green, blue, a}}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace orvanel::sg
