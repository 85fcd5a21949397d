#pragma once

#include <optional>
#include <utility>

#include "scene/gizmo_handle.h"
#include "scene/transform_drag_session.h"
#include "scene/viewport_interaction_mode.h"
#include "scene/viewport_transform_gizmo.h"
#include "types/viewport_axis.h"

namespace orvanel {

/// An embedding viewer's pointer interaction with the scene: the interaction mode, whether the
/// transform gizmo may be shown, the axis under the pointer and the running gizmo drag. The
/// scene controller builds one only when a viewer asks for it (`SceneController::interaction`);
/// the command-line tool never does, and without one the controller acts as in the camera mode,
/// the gizmo allowed, no axis focused and no drag running.
class ViewportInteraction {
 public:
  /// The interaction over the controller's one gizmo, which outlives it.
  explicit ViewportInteraction(ViewportTransformGizmo& gizmo) : gizmo_(gizmo) {}

  ViewportInteractionMode mode() const { return mode_; }
  /// Sets the pointer mode. Rebuilds nothing: callers rebuild the overlays.
  void setMode(ViewportInteractionMode mode) { mode_ = mode; }

  bool isTransformInteractionEnabled() const { return isTransformInteractionEnabled_; }
  /// Whether the gizmo may be shown at all. Rebuilds nothing.
  void setTransformInteractionEnabled(bool enabled) { isTransformInteractionEnabled_ = enabled; }

  /// The controller's gizmo, for the viewer's pointer handling (a drag marks its handle active).
  ViewportTransformGizmo& transformGizmo() { return gizmo_; }

  /// The running gizmo drag, or nothing.
  const std::optional<ActiveTransformDragState>& activeTransformDrag() const {
    return activeTransformDrag_;
  }
  /// Records the drag the viewer has begun, so that cancelling can restore what it started
  /// from. Changes nothing else.
  void setActiveTransformDrag(ActiveTransformDragState drag) {
    activeTransformDrag_ = std::move(drag);
  }
  /// Ends the record of the running drag and returns it, or nothing without one. Restoring
  /// what the drag changed is the controller's `cancelTransformDrag`.
  std::optional<ActiveTransformDragState> takeActiveTransformDrag() {
    std::optional<ActiveTransformDragState> drag = std::move(activeTransformDrag_);
    activeTransformDrag_.reset();
    return drag;
  }

  /// The gizmo axis under the pointer, as the viewer tracks it.
  const std::optional<ViewportAxis>& focusedGizmoAxis() const { return focusedGizmoAxis_; }
  /// Records the axis under the pointer and hovers the matching handle of the current mode.
  void setFocusedGizmoAxis(std::optional<ViewportAxis> axis);
  /// The handle of the focused axis in the current transform mode; nothing without a focused
  /// axis or in the camera and select modes.
  std::optional<GizmoHandle> focusedGizmoHandle() const;

 private:
  ViewportTransformGizmo& gizmo_;
  ViewportInteractionMode mode_ = ViewportInteractionMode::camera;
  bool isTransformInteractionEnabled_ = true;
  std::optional<ActiveTransformDragState> activeTransformDrag_;
  std::optional<ViewportAxis> focusedGizmoAxis_;
};

}  // namespace orvanel
