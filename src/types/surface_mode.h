#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvanel {

/// How a model's surfaces are drawn: with their materials, plain grey, see-through grey, or as
/// the wire lines of the mesh. The raw value is the case name.
enum class SurfaceMode { textured, untextured, transparent, mesh };

/// Every surface mode, in declaration order.
inline constexpr std::array<SurfaceMode, 4> kAllSurfaceModes = {
    SurfaceMode::textured, SurfaceMode::untextured, SurfaceMode::transparent, SurfaceMode::mesh};

/// The case name as text.
constexpr std::string_view rawValue(SurfaceMode mode) {
  switch (mode) {
    case SurfaceMode::textured:
      return "textured";
    case SurfaceMode::untextured:
      return "untextured";
    case SurfaceMode::transparent:
      return "transparent";
    case SurfaceMode::mesh:
      return "mesh";
  }
  return "textured";
}

/// The mode whose raw value is exactly `text` (case-sensitive), or nothing.
constexpr std::optional<SurfaceMode> surfaceModeFromRawValue(std::string_view text) {
  for (const SurfaceMode mode : kAllSurfaceModes) {
    if (rawValue(mode) == text) {
      return mode;
    }
  }
  return std::nullopt;
}

}  // namespace orvanel
