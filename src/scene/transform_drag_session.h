#pragma once

#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "articulation/rigid_articulation_binding.h"
#include "scene/gizmo_handle.h"
#include "scene/model_transform.h"
#include "scene/scene_group_transform.h"
#include "scene/viewport_transform_target.h"

namespace orvanel {

/// One gizmo drag as an embedding viewer starts it: which target, which handle, and the pointer
/// position where it began. Identified by `id`.
struct TransformDragSession {
  std::string id;  // UUID text
  ViewportTransformTarget target;
  GizmoHandle handle;
  glm::vec2 startingPoint{0.0f};

  friend bool operator==(const TransformDragSession&, const TransformDragSession&) = default;
};

/// The record of a running gizmo drag: the session, the articulation turn when the drag turns
/// an articulation, and what the drag started from. Cancelling restores from `session`,
/// `articulationSession`, `startingModelTransform` and `startingSceneTransform`; the rest is the
/// embedding viewer's drag arithmetic.
struct ActiveTransformDragState {
  TransformDragSession session;
  std::optional<RigidArticulationSession> articulationSession;
  bool usesFreeDrag = false;
  std::optional<ModelTransform> startingModelTransform;
  std::optional<SceneGroupTransform> startingSceneTransform;
  glm::vec3 startingWorldPosition{0.0f};
  glm::quat startingWorldOrientation{1.0f, 0.0f, 0.0f, 0.0f};
  std::optional<glm::vec3> startingAxisDirection;
  std::optional<float> startingAxisParameter;
  std::optional<glm::vec3> startingPlaneVector;
  float scaleReference = 0.0f;
  glm::dvec2 previousPoint{0.0};
};

}  // namespace orvanel
