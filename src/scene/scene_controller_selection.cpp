#include "platform/scene/node.h"
#include "scene/scene_controller.h"

namespace orvanel {

void SceneController::selectModelInstance(const std::optional<std::string>& id) {
  std::optional<std::string> resolved;
  if (id && modelEntry(*id) != nullptr) {
    resolved = id;
  }
  std::optional<ViewportTransformTarget> target;
  if (resolved) {
    target = ViewportTransformTarget::model(*resolved);
  }
  if (selectedModelInstanceID_ == resolved && transformTarget_ == target) {
    return;
  }
  cancelTransformDrag();
  selectedModelInstanceID_ = resolved;
  transformTarget_ = target;
  includesSelectionOverlayForCurrentOptions_ = true;
  applySurfaceMode(currentOptions_.surfaceMode);
  rebuildViewportOverlays();
}

void SceneController::cancelTransformDrag() {
  // Drags are begun only by an embedding viewer; this program never has one running.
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

}  // namespace orvanel
