#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "types/surface_mode.h"

namespace orvanel {

/// The display switches that travel from the command line, inside the render request, to the
/// scene controller: how surfaces are drawn and which overlays show.
struct ViewerOptions {
  SurfaceMode surfaceMode = SurfaceMode::textured;
  bool showsPivot = false;
  bool showsRigging = false;
  bool showsSelectionFrame = true;
  bool showsWorldAxes = false;

  friend bool operator==(const ViewerOptions&, const ViewerOptions&) = default;
};

/// Reads the JSON object form: each of "surfaceMode", "showsPivot", "showsRigging",
/// "showsSelectionFrame" and "showsWorldAxes" may be absent or null (its default then), else it
/// must have its type ("surfaceMode" one of the four raw values). Other keys are ignored.
/// Throws json::JsonError naming the failing key below `path`.
ViewerOptions viewerOptionsFromJson(const nlohmann::json& value, std::string path = {});

/// The JSON object form with all five keys, defaults included.
nlohmann::json toJson(const ViewerOptions& options);

}  // namespace orvanel
