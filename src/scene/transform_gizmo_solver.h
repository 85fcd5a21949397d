#pragma once

#include <optional>

namespace orvanel {

/// The formula that keeps the transform gizmo the same size on screen under an orthographic
/// camera.
struct TransformGizmoSolver {
  /// World units per `desiredPoints` screen points: visibleWorldHeight ÷ viewportHeight ×
  /// desiredPoints (divided first). Nothing unless every argument is finite and above 0, or
  /// when the result is not finite and above 0.
  static std::optional<float> orthographicScreenScale(float visibleWorldHeight,
                                                      float viewportHeight, float desiredPoints);
};

}  // namespace orvanel
