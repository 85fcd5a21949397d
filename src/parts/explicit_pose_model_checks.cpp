#include "parts/explicit_pose_model_checks.h"

#include "parts/explicit_pose_runtime_error.h"
#include "parts/node_metadata_reading.h"
#include "platform/scene/scene_graph_queries.h"
#include "scene/scene_controller.h"

namespace orvanel {

const SceneModelEntry& soleModelEntryForExplicitPoses(const SceneController& controller) {
  const auto& entries = controller.modelEntries();
  if (entries.empty()) {
    throw ExplicitPoseRuntimeError::missingModel();
  }
  if (entries.size() > 1) {
    throw ExplicitPoseRuntimeError::multipleModels();
  }
  return entries.begin()->second;
}

std::vector<AddressableLogicalPart> addressableLogicalParts(const SceneModelEntry& entry) {
  // The pre-order of each top-level part's flattened list, walked in place rather than copied.
  std::vector<AddressableLogicalPart> result;
  std::vector<const ModelPartDescriptor*> stack;
  for (auto top = entry.parts.descriptors.rbegin(); top != entry.parts.descriptors.rend(); ++top) {
    stack.push_back(&*top);
  }
  while (!stack.empty()) {
    const ModelPartDescriptor* part = stack.back();
    stack.pop_back();
    for (auto child = part->children.rbegin(); child != part->children.rend(); ++child) {
      stack.push_back(&*child);
    }
    const auto found = entry.parts.nodesByPath.find(part->path);
    if (found == entry.parts.nodesByPath.end() || !found->second ||
        metadataBool(kIsNonAddressableNodeKey, *found->second)) {
      continue;
    }
    result.push_back({part, found->second});
  }
  return result;
}

bool modelHasAnimationOrDeformation(const SceneModelEntry& entry) {
  if (entry.modelInfo.skeletonCount >= 1 || entry.modelInfo.boneCount >= 1 ||
      entry.modelInfo.animationCount >= 1) {
    return true;
  }
  return entry.rootNode && nodeTreeHasDeformationOrAnimation(*entry.rootNode);
}

}  // namespace orvanel
