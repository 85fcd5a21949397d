#include "parts/explicit_pose_model_checks.h"

#include "parts/explicit_pose_runtime_error.h"
#include "parts/node_metadata_reading.h"
#include "platform/scene/scene_graph_queries.h"

namespace orvanel {

const PosableModelInstance& soleModelInstanceForExplicitPoses(
    std::span<const PosableModelInstance> instances) {
  if (instances.empty()) {
    throw ExplicitPoseRuntimeError::missingModel();
  }
  if (instances.size() > 1) {
    throw ExplicitPoseRuntimeError::multipleModels();
  }
  return instances.front();
}

std::vector<AddressableLogicalPart> addressableLogicalParts(const ScenePartRuntime& parts) {
  // The pre-order of each top-level part's flattened list, walked in place rather than copied.
  std::vector<AddressableLogicalPart> result;
  std::vector<const ModelPartDescriptor*> stack;
  for (auto top = parts.descriptors.rbegin(); top != parts.descriptors.rend(); ++top) {
    stack.push_back(&*top);
  }
  while (!stack.empty()) {
    const ModelPartDescriptor* part = stack.back();
    stack.pop_back();
    for (auto child = part->children.rbegin(); child != part->children.rend(); ++child) {
      stack.push_back(&*child);
    }
    const auto found = parts.nodesByPath.find(part->path);
    if (found == parts.nodesByPath.end() || !found->second ||
        metadataBool(kIsNonAddressableNodeKey, *found->second)) {
      continue;
    }
    result.push_back({part, found->second});
  }
  return result;
}

bool modelHasAnimationOrDeformation(const PosableModelInstance& instance) {
  const ModelInfo& info = instance.modelInfo;
  if (info.skeletonCount >= 1 || info.boneCount >= 1 || info.animationCount >= 1) {
    return true;
  }
  return instance.rootNode && nodeTreeHasDeformationOrAnimation(*instance.rootNode);
}

}  // namespace orvanel
