#pragma once

namespace orvanel::sg {

/// A colour as the program hands it to the scene graph: red, green, blue in sRGB and a straight
/// (not premultiplied) alpha, each nominally from 0 to 1. The renderer converts to linear light.
struct Color {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 1.0;

  static constexpr Color white() { return {1.0, 1.0, 1.0, 1.0}; }
  static constexpr Color black() { return {0.0, 0.0, 0.0, 1.0}; }
  /// The clear colour: transparent black.
  static constexpr Color clear() { return {0.0, 0.0, 0.0, 0.0}; }

  /// The same colour with another alpha.
  constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace orvanel::sg
