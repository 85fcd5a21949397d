#include "parts/explicit_pose_runtime_builder.h"

#include <unordered_map>
#include <unordered_set>

#include "parts/explicit_pose_model_checks.h"
#include "parts/explicit_pose_runtime_error.h"
#include "parts/node_metadata_reading.h"
#include "parts/rigid_local_transform_analyzer.h"
#include "platform/scene/node.h"

namespace orvanel {

namespace {

std::string pathText(const AddressableLogicalPart& part) {
  return part.canonicalPath();
}

}  // namespace

ExplicitPoseRuntime makeExplicitPoseRuntime(std::span<const PosableModelInstance> instances,
                                            std::span<const ExplicitModelPose> poses,
                                            ModelFormat format) {
  if (rawValue(format) != "fbx" && rawValue(format) != "glb") {
    throw ExplicitPoseRuntimeError::unsupportedFormat(format);
  }
  ExplicitPoseDocument document;
  document.schema = ExplicitPoseDocument::kSchema;
  document.version = ExplicitPoseDocument::kVersion;
  document.poses.assign(poses.begin(), poses.end());
  document.validate(std::nullopt);

  const PosableModelInstance& instance = soleModelInstanceForExplicitPoses(instances);
  if (modelHasAnimationOrDeformation(instance)) {
    throw ExplicitPoseRuntimeError::modelHasAnimationOrDeformation();
  }
  const std::vector<AddressableLogicalPart> parts = addressableLogicalParts(instance.parts);
  for (const AddressableLogicalPart& part : parts) {
    if (!metadataBool(kUsesAuthoredHierarchyKey, *part.node)) {
      throw ExplicitPoseRuntimeError::authoredHierarchyUnavailable(pathText(part));
    }
    if (!RigidLocalTransformAnalyzer::decompose(part.node->floatTransform())) {
      throw ExplicitPoseRuntimeError::unsafeLocalTransform(pathText(part));
    }
  }

  std::vector<ExplicitPoseRuntime::BaseNodeState> baseStates;
  std::unordered_map<const sg::Node*, std::size_t> baseStateIndices;
  std::vector<std::vector<ExplicitPoseRuntime::ResolvedRotation>> resolvedPoses;
  for (const ExplicitModelPose& pose : poses) {
    std::unordered_set<const sg::Node*> usedInPose;
    std::vector<ExplicitPoseRuntime::ResolvedRotation> resolved;
    for (const ModelPartRotation& rotation : pose.rotations) {
      const AddressableLogicalPart& part = resolvePart(rotation.selector, parts);
      if (!usedInPose.insert(part.node.get()).second) {
        throw ExplicitPoseRuntimeError::duplicateResolvedNode(pose.id, pathText(part));
      }
      const auto [found, isNew] = baseStateIndices.try_emplace(part.node.get(), baseStates.size());
      const std::size_t index = found->second;
      if (isNew) {
        const glm::mat4 transform = part.node->floatTransform();
        // Proven decomposable by the safety check above.
        baseStates.push_back({part.node, transform, part.node->transform(),
                              *RigidLocalTransformAnalyzer::decompose(transform)});
      }
      resolved.push_back(
          {index, ModelPartRotation{part.canonicalSelector(), rotation.localDegrees}});
    }
    resolvedPoses.push_back(std::move(resolved));
  }
  return ExplicitPoseRuntime(std::move(baseStates), std::move(resolvedPoses));
}

}  // namespace orvanel
