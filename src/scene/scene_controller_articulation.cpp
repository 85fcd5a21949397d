#include "articulation/rigid_articulation_resolution.h"
#include "platform/scene/node.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

// The node of `path` when neither it nor any node above it is hidden; otherwise null.
std::shared_ptr<sg::Node> visibleNode(const ScenePartRuntime& parts, const ModelNodePath& path) {
  const auto found = parts.nodesByPath.find(path);
  if (found == parts.nodesByPath.end() || !found->second || found->second->isHiddenInHierarchy()) {
    return nullptr;
  }
  return found->second;
}

}  // namespace

std::optional<SceneController::ArticulationContext> SceneController::activeArticulationContext()
    const {
  if (!transformTarget_ || transformTarget_->kind != ViewportTransformTarget::Kind::articulation ||
      selectedModelInstanceID_ != transformTarget_->modelID) {
    return std::nullopt;
  }
  const SceneModelEntry* entry = modelEntry(transformTarget_->modelID);
  if (entry == nullptr || !entry->articulation.binding) {
    return std::nullopt;
  }
  const RigidArticulationBinding& binding = *entry->articulation.binding;
  const std::optional<ModelNodePath>& selected = entry->parts.presentation.selectedPartPath;
  if (!binding.validation.issues.empty() || !selected) {
    return std::nullopt;
  }
  const std::optional<RigidArticulationPartRole> partRole = role(binding, *selected);
  if (partRole != RigidArticulationPartRole::pivot &&
      partRole != RigidArticulationPartRole::moving) {
    return std::nullopt;
  }
  if (!visibleNode(entry->parts, *selected)) {
    return std::nullopt;
  }
  std::shared_ptr<sg::Node> pivot = visibleNode(entry->parts, binding.pivotPath);
  if (!pivot) {
    return std::nullopt;
  }
  return ArticulationContext{transformTarget_->modelID, binding, std::move(pivot)};
}

bool SceneController::setRigidArticulationAngleDegrees(float degrees, const std::string& modelID,
                                                       bool notifiesChange) {
  SceneModelEntry* entry = modelEntry(modelID);
  if (entry == nullptr || !entry->articulation.binding ||
      !entry->articulation.binding->validation.issues.empty() ||
      !entry->articulation.pivotBaseTransform ||
      !entry->parts.nodesByPath.count(entry->articulation.binding->pivotPath)) {
    return false;
  }
  const float wrapped = PartPresentationState::normalizedAngleDegrees(degrees);
  if (wrapped == entry->parts.presentation.articulationAngleDegrees) {
    return true;
  }
  entry->parts.presentation.articulationAngleDegrees = wrapped;
  applyArticulationAngle(wrapped, entry->articulation, entry->parts);
  publishPartPresentationChange(modelID);
  refreshDynamicTransformOverlays();
  if (notifiesChange && onTransformChanged) {
    onTransformChanged();
  }
  return true;
}

}  // namespace orvanel
