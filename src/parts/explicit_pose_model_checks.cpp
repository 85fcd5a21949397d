#include "parts/explicit_pose_model_checks.h"

#include "parts/explicit_pose_runtime_error.h"
#include "parts/node_metadata_reading.h"
#include "scene/scene_controller.h"
#include "scene/scene_graph_queries.h"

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
  std::vector<AddressableLogicalPart> result;
  for (const ModelPartDescriptor& top : entry.parts.descriptors) {
    for (ModelPartDescriptor& part : top.flattened()) {
      const auto found = entry.parts.nodesByPath.find(part.path);
      if (found == entry.parts.nodesByPath.end() || !found->second ||
          metadataBool(kIsNonAddressableNodeKey, *found->second)) {
        continue;
      }
      result.push_back({std::move(part), found->second});
    }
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
