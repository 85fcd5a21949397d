#pragma once

#include "types/viewer_options.h"

namespace orvanel {

/// How a scene is shown once it is installed: the viewer options, and whether the selection
/// frame may be drawn (the render service leaves it out of what it captures).
struct SceneDisplaySettings {
  ViewerOptions options;
  bool includesSelectionOverlay = true;

  friend bool operator==(const SceneDisplaySettings&, const SceneDisplaySettings&) = default;
};

}  // namespace orvanel
