#pragma once

#include <optional>
#include <string_view>

namespace orvanel {

/// One of the three local axes, in this order; raw values and JSON texts "x", "y", "z".
enum class ViewportAxis { x, y, z };

/// The raw value: "x", "y" or "z".
constexpr std::string_view rawValue(ViewportAxis axis) {
  switch (axis) {
    case ViewportAxis::x:
      return "x";
    case ViewportAxis::y:
      return "y";
    case ViewportAxis::z:
      break;
  }
  return "z";
}

/// The axis spelled exactly "x", "y" or "z" (lower case); nothing for any other text.
constexpr std::optional<ViewportAxis> viewportAxisFromRawValue(std::string_view text) {
  if (text == "x")
    return ViewportAxis::x;
  if (text == "y")
    return ViewportAxis::y;
  if (text == "z")
    return ViewportAxis::z;
  return std::nullopt;
}

}  // namespace orvanel
