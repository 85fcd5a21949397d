// The selected model instance, the transform target, cancelling a gizmo drag, and where the
// target stands in the world.

#include "platform/scene/node.h"
#include "platform/scene/presentation.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

glm::dvec3 sceneVector(const CodableVector3& v) {
  return glm::dvec3(v.x, v.y, v.z);
}

}  // namespace

void SceneController::selectModelInstance(const std::optional<std::string>& id) {
  if (!assignSelection(id)) {
    return;
  }
  includesSelectionOverlayForCurrentOptions_ = true;
  applySurfaceMode(currentOptions_.surfaceMode);
  rebuildViewportOverlays();
}

bool SceneController::assignSelection(const std::optional<std::string>& id) {
  std::optional<std::string> resolved;
  if (id && modelEntry(*id) != nullptr) {
    resolved = id;
  }
  std::optional<ViewportTransformTarget> target;
  if (resolved) {
    target = ViewportTransformTarget::model(*resolved);
  }
  if (selectedModelInstanceID_ == resolved && transformTarget_ == target) {
    return false;
  }
  cancelTransformDrag();
  assignPublished(PublishedProperty::selectedModelInstanceID, selectedModelInstanceID_, resolved);
  assignPublished(PublishedProperty::transformTarget, transformTarget_, target);
  return true;
}

void SceneController::cancelTransformDrag() {
  if (!interaction_ || !interaction_->activeTransformDrag()) {
    return;
  }
  // The drag is over before anything is restored, so nothing below sees it still running.
  const ActiveTransformDragState drag = *interaction_->takeActiveTransformDrag();

  if (drag.articulationSession) {
    // Only the articulation turned; its angle setter refreshes what follows the pivot.
    setRigidArticulationAngleDegrees(drag.articulationSession->startingAngleDegrees,
                                     drag.articulationSession->modelInstanceID, false);
    refreshDynamicTransformOverlays();
  } else {
    const ViewportTransformTarget& target = drag.session.target;
    switch (target.kind) {
      case ViewportTransformTarget::Kind::model:
        if (const SceneModelEntry* entry = modelEntry(target.modelID);
            entry != nullptr && drag.startingModelTransform) {
          const ModelTransform& start = *drag.startingModelTransform;
          entry->rootNode->setPosition(sceneVector(start.position));
          entry->rootNode->setEulerAngles(sceneVector(start.eulerAngles));
          entry->rootNode->setScale(sceneVector(start.scale));
        }
        break;
      case ViewportTransformTarget::Kind::articulation:
        break;
      case ViewportTransformTarget::Kind::scene:
        if (drag.startingSceneTransform) {
          sceneGroupTransform_ = *drag.startingSceneTransform;
          applySceneGroupTransform();
        }
        break;
    }
    refreshDynamicTransformOverlays();
  }
  transformGizmo_.setActive(std::nullopt);
  transformGizmo_.setHovered(interaction_->focusedGizmoHandle());
}

std::optional<glm::vec3> SceneController::targetWorldPivot() const {
  if (!transformTarget_) {
    return std::nullopt;
  }
  switch (transformTarget_->kind) {
    case ViewportTransformTarget::Kind::model:
      if (const SceneModelEntry* entry = modelEntry(transformTarget_->modelID)) {
        return glm::vec3(entry->rootNode->worldPosition());
      }
      return std::nullopt;
    case ViewportTransformTarget::Kind::articulation:
      return std::nullopt;
    case ViewportTransformTarget::Kind::scene:
      return glm::vec3(sceneTransformNode_->worldPosition());
  }
  return std::nullopt;
}

glm::quat SceneController::targetWorldOrientation(const ViewportTransformTarget& target) const {
  const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  const auto displayedOrientation = [](const sg::Node& node) {
    return glm::quat(sg::presentationNode(node).worldOrientation());
  };
  switch (target.kind) {
    case ViewportTransformTarget::Kind::model:
      if (const SceneModelEntry* entry = modelEntry(target.modelID)) {
        return displayedOrientation(*entry->rootNode);
      }
      return identity;
    case ViewportTransformTarget::Kind::articulation: {
      const SceneModelEntry* entry = modelEntry(target.modelID);
      if (entry == nullptr || !entry->articulation.binding) {
        return identity;
      }
      const auto pivot = entry->parts.nodesByPath.find(entry->articulation.binding->pivotPath);
      if (pivot == entry->parts.nodesByPath.end() || !pivot->second) {
        return identity;
      }
      return displayedOrientation(*pivot->second);
    }
    case ViewportTransformTarget::Kind::scene:
      return displayedOrientation(*sceneTransformNode_);
  }
  return identity;
}

}  // namespace orvanel
