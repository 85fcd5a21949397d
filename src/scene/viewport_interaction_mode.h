#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvanel {

/// The viewer's pointer mode; the command-line tool stays in `camera`.
enum class ViewportInteractionMode { camera, select, move, rotate, scale };

inline constexpr std::array<ViewportInteractionMode, 5> kAllViewportInteractionModes{
    ViewportInteractionMode::camera, ViewportInteractionMode::select, ViewportInteractionMode::move,
    ViewportInteractionMode::rotate, ViewportInteractionMode::scale};

constexpr std::string_view rawValue(ViewportInteractionMode mode) {
  switch (mode) {
    case ViewportInteractionMode::camera:
      return "camera";
    case ViewportInteractionMode::select:
      return "select";
    case ViewportInteractionMode::move:
      return "move";
    case ViewportInteractionMode::rotate:
      return "rotate";
    case ViewportInteractionMode::scale:
      return "scale";
  }
  return "camera";
}

/// Exactly one of the five raw values (case-sensitive); nothing otherwise.
constexpr std::optional<ViewportInteractionMode> viewportInteractionModeFromRawValue(
    std::string_view text) {
  for (ViewportInteractionMode mode : kAllViewportInteractionModes) {
    if (rawValue(mode) == text) {
      return mode;
    }
  }
  return std::nullopt;
}

}  // namespace orvanel
