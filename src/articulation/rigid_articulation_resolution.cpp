#include "articulation/rigid_articulation_resolution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>

#include "articulation/detail/part_name_index.h"
#include "articulation/rigid_articulation_construction.h"
#include "articulation/rigid_articulation_hierarchy_validator.h"
#include "platform/scene/node.h"

namespace orvanel {
namespace {

using Code = RigidArticulationValidationIssueCode;

constexpr float kFixedTolerance = 0.0005f;
constexpr float kMinimumMotion = 0.00001f;
constexpr float kQuarterTurnSine = 0.70710677f;
constexpr float kQuarterTurnCosine = 0.70710683f;
constexpr float kSinglePrecisionPi = 0x1.921fb4p+1f;  // 3.1415925

glm::vec3 unitAxis(ViewportAxis axis) {
  switch (axis) {
    case ViewportAxis::x:
      return {1.0f, 0.0f, 0.0f};
    case ViewportAxis::y:
      return {0.0f, 1.0f, 0.0f};
    case ViewportAxis::z:
      return {0.0f, 0.0f, 1.0f};
  }
  return {0.0f, 1.0f, 0.0f};
}

sg::Node* pivotNode(const RigidArticulationBinding& binding, const ScenePartRuntime& runtime) {
  const auto found = runtime.nodesByPath.find(binding.pivotPath);
  return found == runtime.nodesByPath.end() ? nullptr : found->second.get();
}

// Puts `base` back on the node, then turns its orientation by `turn` on the right, so the node
// turns about its own local axis.
void turnFromBase(sg::Node& node, const glm::dmat4& base, const glm::quat& turn) {
  node.setTransform(base);
  node.setOrientation(node.orientation() * glm::dquat(turn));
}

// The world transforms of `nodes` in single precision. Each ancestor's world transform is
// computed once and shared, so nodes deep in a long chain cost no walk to the top each.
std::vector<glm::mat4> worldTransforms(const std::vector<std::shared_ptr<sg::Node>>& nodes) {
  std::unordered_map<const sg::Node*, glm::dmat4> known;
  std::vector<const sg::Node*> pending;
  std::vector<glm::mat4> result;
  result.reserve(nodes.size());
  for (const auto& node : nodes) {
    const sg::Node* current = node.get();
    while (current != nullptr && known.find(current) == known.end()) {
      pending.push_back(current);
      current = current->parent();
    }
    glm::dmat4 world = current != nullptr ? known[current] : glm::dmat4(1.0);
    while (!pending.empty()) {
      world = world * pending.back()->transform();
      known.emplace(pending.back(), world);
      pending.pop_back();
    }
    result.emplace_back(known[node.get()]);
  }
  return result;
}

RigidArticulationResolution withIssue(const RigidArticulationDescriptor& descriptor, Code code) {
  std::vector<RigidArticulationValidationIssue> issues = descriptor.validation.issues;
  issues.push_back(makeValidationIssue(code, {}));
  return {descriptorWithValidation(descriptor, issues), std::nullopt};
}

std::vector<ModelNodePath> sortedDistinctPaths(std::vector<ModelNodePath> paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace

RigidArticulationResolution resolveRigidArticulation(const RigidArticulationDescriptor& descriptor,
                                                     const std::string& modelID,
                                                     const ScenePartRuntime& runtime) {
  if (descriptor.axis != ViewportAxis::y) {
    return withIssue(descriptor, Code::unsupportedAxis);
  }
  if (!rigidArticulationHierarchyMatchesExactly(descriptor, runtime.descriptors)) {
    return withIssue(descriptor, Code::hierarchyMismatch);
  }
  // The validator has established the shape; take the parts it matched.
  const detail::PartNameIndex index(runtime.descriptors, descriptor);
  const ModelPartDescriptor* root = index.unique(descriptor.rootNodeName);
  const ModelPartDescriptor* pivot = index.unique(descriptor.pivotNodeName);
  if (root == nullptr || pivot == nullptr || !(pivot->path.parent() == root->path)) {
    return withIssue(descriptor, Code::hierarchyMismatch);
  }
  RigidArticulationBinding binding;
  binding.modelInstanceID = modelID;
  binding.rootPath = root->path;
  binding.pivotPath = pivot->path;
  for (const std::string& name : descriptor.fixedPartNodeNames) {
    const ModelPartDescriptor* part = index.unique(name);
    if (part == nullptr || !(part->path.parent() == root->path)) {
      return withIssue(descriptor, Code::hierarchyMismatch);
    }
    binding.fixedPartPaths.push_back(part->path);
  }
  for (const std::string& name : descriptor.movingPartNodeNames) {
    const ModelPartDescriptor* part = index.unique(name);
    if (part == nullptr || !(part->path.parent() == pivot->path)) {
      return withIssue(descriptor, Code::hierarchyMismatch);
    }
    binding.movingPartPaths.push_back(part->path);
  }
  binding.fixedPartPaths = sortedDistinctPaths(std::move(binding.fixedPartPaths));
  binding.movingPartPaths = sortedDistinctPaths(std::move(binding.movingPartPaths));
  if (descriptor.pivotPartNodeName) {
    if (const ModelPartDescriptor* part = index.unique(*descriptor.pivotPartNodeName)) {
      binding.pivotPartPath = part->path;
    }
  }
  binding.axis = ViewportAxis::y;
  binding.descriptorFingerprint = descriptor.fingerprint;
  binding.validation = {descriptor.validation.evidence, {}};
  if (!verifyRigidArticulation(binding, runtime)) {
    return withIssue(descriptor, Code::verificationFailed);
  }
  RigidArticulationDescriptor result =
      descriptorWithValidation(descriptor, descriptor.validation.issues);
  if (!result.validation.issues.empty()) {
    return {std::move(result), std::nullopt};
  }
  binding.descriptorFingerprint = result.fingerprint;
  binding.validation = result.validation;
  return {std::move(result), std::move(binding)};
}

bool verifyRigidArticulation(const RigidArticulationBinding& binding,
                             const ScenePartRuntime& runtime) {
  sg::Node* pivot = pivotNode(binding, runtime);
  if (pivot == nullptr) {
    return false;
  }
  const glm::dmat4 base = pivot->transform();
  const auto fixedNodes = geometryNodes(binding.fixedPartPaths, runtime);
  const auto movingNodes = geometryNodes(binding.movingPartPaths, runtime);
  if (fixedNodes.empty() || movingNodes.empty()) {
    return false;
  }
  const std::vector<glm::mat4> fixedReference = worldTransforms(fixedNodes);
  const std::vector<glm::mat4> movingReference = worldTransforms(movingNodes);
  const glm::vec3 axis = unitAxis(binding.axis);

  const glm::vec3 quarterVector = axis * kQuarterTurnSine;
  turnFromBase(*pivot, base,
               glm::quat(kQuarterTurnCosine, quarterVector.x, quarterVector.y, quarterVector.z));
  bool passed = matrixDelta(fixedReference, worldTransforms(fixedNodes)) <= kFixedTolerance &&
                matrixDelta(movingReference, worldTransforms(movingNodes)) > kMinimumMotion;
  if (passed) {
    // A full turn is the negated identity: the moving geometry must come back where it was.
    turnFromBase(*pivot, base, glm::quat(-1.0f, 0.0f, 0.0f, 0.0f));
    passed = matrixDelta(fixedReference, worldTransforms(fixedNodes)) <= kFixedTolerance &&
             matrixDelta(movingReference, worldTransforms(movingNodes)) <= kFixedTolerance;
  }
  pivot->setTransform(base);
  return passed;
}

std::vector<std::shared_ptr<sg::Node>> geometryNodes(const std::vector<ModelNodePath>& paths,
                                                     const ScenePartRuntime& runtime) {
  std::vector<std::shared_ptr<sg::Node>> result;
  std::unordered_set<const sg::Node*> kept;
  std::vector<sg::Node*> stack;
  for (const ModelNodePath& path : paths) {
    const auto found = runtime.nodesByPath.find(path);
    if (found == runtime.nodesByPath.end() || !found->second) {
      continue;
    }
    stack.push_back(found->second.get());
    while (!stack.empty()) {
      sg::Node* node = stack.back();
      stack.pop_back();
      if (node->geometry() && kept.insert(node).second) {
        result.push_back(node->shared_from_this());
      }
      const auto& children = node->children();
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        stack.push_back(child->get());
      }
    }
  }
  return result;
}

float matrixDelta(const std::vector<glm::mat4>& left, const std::vector<glm::mat4>& right) {
  if (left.size() != right.size()) {
    return std::numeric_limits<float>::max();
  }
  float delta = 0.0f;
  for (std::size_t i = 0; i < left.size(); ++i) {
    for (int column = 0; column < 4; ++column) {
      for (int row = 0; row < 4; ++row) {
        const float difference = std::fabs(left[i][column][row] - right[i][column][row]);
        if (std::isnan(difference)) {
          return std::numeric_limits<float>::quiet_NaN();
        }
        delta = std::max(delta, difference);
      }
    }
  }
  return delta;
}

void applyArticulationAngle(float degrees, const RigidArticulationState& state,
                            const ScenePartRuntime& runtime) {
  if (!state.binding || !state.pivotBaseTransform) {
    return;
  }
  sg::Node* pivot = pivotNode(*state.binding, runtime);
  if (pivot == nullptr) {
    return;
  }
  if (degrees == 0.0f) {
    pivot->setTransform(*state.pivotBaseTransform);
    return;
  }
  const float radians = degrees * kSinglePrecisionPi / 180.0f;
  const glm::vec3 vector = unitAxis(state.binding->axis) * std::sin(radians / 2.0f);
  turnFromBase(*pivot, *state.pivotBaseTransform,
               glm::quat(std::cos(radians / 2.0f), vector.x, vector.y, vector.z));
}

}  // namespace orvanel
