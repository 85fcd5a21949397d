#include "parts/part_listing.h"

#include <vector>

#include "parts/addressable_logical_part.h"
#include "parts/explicit_pose_model_checks.h"
#include "parts/explicit_pose_runtime_error.h"
#include "parts/listed_local_transform.h"
#include "parts/node_metadata_reading.h"
#include "parts/rigid_local_transform_analyzer.h"
#include "platform/scene/node.h"

namespace orvanel {

namespace {

bool isPosableFormat(ModelFormat format) {
  return rawValue(format) == "fbx" || rawValue(format) == "glb";
}

// The one reason, for the whole model, why no part may be rotated; every part is tested for the
// authored-hierarchy flag before any part is tested for a rigid split.
std::optional<std::string> rotationBlockReason(const PosableModelInstance& instance,
                                               const std::vector<AddressableLogicalPart>& parts) {
  if (modelHasAnimationOrDeformation(instance)) {
    return "model-has-animation-or-deformation";
  }
  for (const AddressableLogicalPart& part : parts) {
    if (!metadataBool(kUsesAuthoredHierarchyKey, *part.node)) {
      return "authored-hierarchy-unavailable:" + part.canonicalPath();
    }
  }
  for (const AddressableLogicalPart& part : parts) {
    if (!RigidLocalTransformAnalyzer::decompose(part.node->floatTransform())) {
      return "unsafe-local-transform:" + part.canonicalPath();
    }
  }
  return std::nullopt;
}

}  // namespace

ListedModelPartsDocument listedModelParts(std::span<const PosableModelInstance> instances,
                                          const std::string& modelSHA256, ModelFormat format,
                                          std::uint64_t maximumBytes) {
  if (!isPosableFormat(format)) {
    throw ExplicitPoseRuntimeError::unsupportedFormat(format);
  }
  if (!isLowercaseSHA256(modelSHA256)) {
    throw ExplicitPoseRuntimeError::invalidModelSHA256();
  }
  const PosableModelInstance& instance = soleModelInstanceForExplicitPoses(instances);
  const std::vector<AddressableLogicalPart> parts = addressableLogicalParts(instance.parts);
  const std::optional<std::string> blockReason = rotationBlockReason(instance, parts);
  // Refused before any part's path is spelled: a deep chain's inventory would not fit in memory.
  if (partInventoryTextBytes(parts, blockReason) > maximumBytes) {
    throw ExplicitPoseRuntimeError::inventoryTooLarge(maximumBytes);
  }

  ListedModelPartsDocument document;
  document.modelSHA256 = modelSHA256;
  document.format = format;
  for (const AddressableLogicalPart& part : parts) {
    const ModelPartDescriptor& descriptor = *part.descriptor;
    std::optional<ModelPartSelector> parent;
    if (descriptor.path.size() > 1) {
      parent = pathSelector(descriptor.path.parent());
    }
    const glm::mat4 matrix = part.node->floatTransform();
    document.parts.push_back(ListedModelPart{
        .originalName = descriptor.name,
        .sourceID = descriptor.sourceID.rawValue(),
        .selector = part.canonicalSelector(),
        .parent = std::move(parent),
        .hasGeometry = descriptor.hasGeometry,
        .hasChildren = !descriptor.children.empty(),
        .localTransform =
            listedLocalTransform(matrix, RigidLocalTransformAnalyzer::decompose(matrix)),
        .isRotatable = !blockReason.has_value(),
        .rotationBlockReason = blockReason,
    });
  }
  return document;
}

}  // namespace orvanel
