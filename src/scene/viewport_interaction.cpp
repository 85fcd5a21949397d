#include "scene/viewport_interaction.h"

namespace orvanel {

void ViewportInteraction::setFocusedGizmoAxis(std::optional<ViewportAxis> axis) {
  focusedGizmoAxis_ = axis;
  gizmo_.setHovered(focusedGizmoHandle());
}

std::optional<GizmoHandle> ViewportInteraction::focusedGizmoHandle() const {
  if (!focusedGizmoAxis_) {
    return std::nullopt;
  }
  switch (mode_) {
    case ViewportInteractionMode::move:
      return GizmoHandle::move(*focusedGizmoAxis_);
    case ViewportInteractionMode::rotate:
      return GizmoHandle::rotate(*focusedGizmoAxis_);
    case ViewportInteractionMode::scale:
      return GizmoHandle::scale(*focusedGizmoAxis_);
    case ViewportInteractionMode::camera:
    case ViewportInteractionMode::select:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace orvanel
