#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/image/srgb_color.h"

namespace orvanel::image {

/// The named colours the scene's overlays, gizmo and surface modes use: one fixed sRGB value for
/// each, given in the table below.
enum class NamedColor {
  black,
  white,
  label,
  tertiaryLabel,
  systemGray,
  systemRed,
  systemGreen,
  systemBlue,
  systemOrange,
  systemYellow,
  systemTeal,
  systemIndigo,
};

struct NamedColorEntry {
  NamedColor color;
  std::string_view name;
  SrgbColor srgb;
};

namespace detail {
constexpr SrgbColor bytes(int r, int g, int b, double alpha = 1) {
  return SrgbColor{r / 255.0, g / 255.0, b / 255.0, alpha};
}
}  // namespace detail

/// Every named colour, in the order of `NamedColor`.
inline constexpr std::array<NamedColorEntry, 12> kNamedColors{{
    {NamedColor::black, "blackColor", detail::bytes(0, 0, 0)},
    {NamedColor::white, "whiteColor", detail::bytes(255, 255, 255)},
    {NamedColor::label, "labelColor", detail::bytes(0, 0, 0, 0.85)},
    {NamedColor::tertiaryLabel, "tertiaryLabelColor", detail::bytes(0, 0, 0, 0.26)},
    {NamedColor::systemGray, "systemGrayColor", detail::bytes(142, 142, 147)},
    {NamedColor::systemRed, "systemRedColor", detail::bytes(255, 59, 48)},
    {NamedColor::systemGreen, "systemGreenColor", detail::bytes(40, 205, 65)},
    {NamedColor::systemBlue, "systemBlueColor", detail::bytes(0, 122, 255)},
    {NamedColor::systemOrange, "systemOrangeColor", detail::bytes(255, 149, 0)},
    {NamedColor::systemYellow, "systemYellowColor", detail::bytes(255, 204, 0)},
    {NamedColor::systemTeal, "systemTealColor", detail::bytes(89, 173, 196)},
    {NamedColor::systemIndigo, "systemIndigoColor", detail::bytes(88, 86, 214)},
}};

/// The sRGB value of a named colour.
constexpr SrgbColor srgb(NamedColor color) {
  return kNamedColors[static_cast<std::size_t>(color)].srgb;
}

/// The system's name of a named colour ("systemRedColor").
constexpr std::string_view name(NamedColor color) {
  return kNamedColors[static_cast<std::size_t>(color)].name;
}

}  // namespace orvanel::image
