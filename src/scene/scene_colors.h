#pragma once

#include "platform/image/named_color.h"
#include "platform/scene/color.h"

namespace orvanel {

/// A named system colour as a scene-graph colour.
inline sg::Color sceneColor(image::NamedColor color) {
  image::SrgbColor srgb = image::srgb(color);
  return sg::Color{srgb.red, srgb.green, srgb.blue, srgb.alpha};
}

/// The system window-background colour the scene shows until the render service sets its own
/// background (the light appearance's value).
inline constexpr sg::Color kWindowBackgroundColor{236.0 / 255.0, 236.0 / 255.0, 236.0 / 255.0, 1.0};

}  // namespace orvanel
