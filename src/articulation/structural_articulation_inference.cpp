#include "articulation/structural_articulation_inference.h"

#include <cmath>
#include <string_view>

#include <glm/geometric.hpp>

#include "articulation/rigid_articulation_construction.h"
#include "platform/scene/node.h"

namespace orvanel {
namespace {

constexpr float kNeutralTolerance = 0.0005f;

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

const sg::Node* nodeOf(const ScenePartRuntime& runtime, const ModelPartDescriptor& part) {
  const auto found = runtime.nodesByPath.find(part.path);
  return found == runtime.nodesByPath.end() ? nullptr : found->second.get();
}

}  // namespace

bool isNeutralTransform(const sg::Node* node) {
  if (node == nullptr) {
    return false;
  }
  const glm::vec3 position = node->floatPosition();
  const glm::vec3 scale = node->floatScale();
  const glm::quat orientation = node->floatOrientation();
  const float vectorLength =
      std::sqrt(orientation.x * orientation.x + orientation.y * orientation.y +
                orientation.z * orientation.z);
  const float angle = 2.0f * std::atan2(vectorLength, orientation.w);
  return glm::length(position) <= kNeutralTolerance &&
         glm::length(scale - glm::vec3(1.0f)) <= kNeutralTolerance &&
         std::fabs(angle) <= kNeutralTolerance;
}

std::optional<RigidArticulationDescriptor> inferredRigidArticulationDescriptor(
    const std::string& modelSHA256, const ScenePartRuntime& runtime) {
  const ModelPartDescriptor* root = nullptr;
  for (const ModelPartDescriptor& part : runtime.descriptors) {
    if (endsWith(part.name, "Root") && isNeutralTransform(nodeOf(runtime, part))) {
      if (root != nullptr) {
        return std::nullopt;
      }
      root = &part;
    }
  }
  if (root == nullptr) {
    return std::nullopt;
  }
  const sg::Node* rootNode = nodeOf(runtime, *root);
  const ModelPartDescriptor* pivot = nullptr;
  for (const ModelPartDescriptor& child : root->children) {
    const sg::Node* childNode = nodeOf(runtime, child);
    if (endsWith(child.name, "Pivot") && !child.hasGeometry && childNode != nullptr &&
        childNode->parent() == rootNode) {
      if (pivot != nullptr) {
        return std::nullopt;
      }
      pivot = &child;
    }
  }
  if (pivot == nullptr) {
    return std::nullopt;
  }
  RigidArticulationDescriptor values;
  for (const ModelPartDescriptor& child : root->children) {
    if (!(child.path == pivot->path) && child.containsGeometry()) {
      values.fixedPartNodeNames.push_back(child.name);
    }
  }
  for (const ModelPartDescriptor& child : pivot->children) {
    if (child.containsGeometry()) {
      values.movingPartNodeNames.push_back(child.name);
    }
  }
  if (values.fixedPartNodeNames.empty() || values.movingPartNodeNames.empty()) {
    return std::nullopt;
  }
  values.schemaVersion = 1;
  values.modelSHA256 = modelSHA256;
  values.rootNodeName = root->name;
  values.pivotNodeName = pivot->name;
  values.axis = ViewportAxis::y;
  values.validation = {RigidArticulationEvidence::structuralInference, {}};
  return constructRigidArticulationDescriptor(std::move(values));
}

}  // namespace orvanel
