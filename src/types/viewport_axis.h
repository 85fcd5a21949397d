#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvanel {

/// An axis of the transform gizmo, of part rotations and of a rigid articulation.
enum class ViewportAxis { x, y, z };

inline constexpr std::array<ViewportAxis, 3> kAllViewportAxes{ViewportAxis::x, ViewportAxis::y,
                                                              ViewportAxis::z};

/// "x", "y" or "z".
constexpr std::string_view rawValue(ViewportAxis axis) {
  switch (axis) {
    case ViewportAxis::x:
      return "x";
    case ViewportAxis::y:
      return "y";
    case ViewportAxis::z:
      return "z";
  }
  return "x";
}

/// Exactly "x", "y" or "z"; nothing for any other text.
constexpr std::optional<ViewportAxis> viewportAxisFromRawValue(std::string_view text) {
  for (ViewportAxis axis : kAllViewportAxes) {
    if (rawValue(axis) == text) {
      return axis;
    }
  }
  return std::nullopt;
}

}  // namespace orvanel
