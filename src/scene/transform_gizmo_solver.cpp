#include "scene/transform_gizmo_solver.h"

#include <cmath>

namespace orvanel {
namespace {

bool isPositiveFinite(float value) {
  return std::isfinite(value) && value > 0.0f;
}

}  // namespace

std::optional<float> TransformGizmoSolver::orthographicScreenScale(float visibleWorldHeight,
                                                                   float viewportHeight,
                                                                   float desiredPoints) {
  if (!isPositiveFinite(visibleWorldHeight) || !isPositiveFinite(viewportHeight) ||
      !isPositiveFinite(desiredPoints)) {
    return std::nullopt;
  }
  const float scale = visibleWorldHeight / viewportHeight * desiredPoints;
  if (!isPositiveFinite(scale)) {
    return std::nullopt;
  }
  return scale;
}

}  // namespace orvanel
