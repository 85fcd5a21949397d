#include <functional>
#include <unordered_set>

#include "platform/scene/material.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_graph_queries.h"
#include "scene/main_thread_check.h"
#include "scene/model_bounds.h"
#include "scene/model_statistics.h"

namespace orvanel {
namespace {

bool propertyCarriesImage(const sg::MaterialProperty& property) {
  return property.image() != nullptr;
}

// A material counts as textured when its diffuse, normal, roughness, metalness, emission or
// transparent property holds an image (decoded or named by path).
bool isTexturedMaterial(const sg::Material& material) {
  return propertyCarriesImage(material.diffuse) || propertyCarriesImage(material.normal) ||
         propertyCarriesImage(material.roughness) || propertyCarriesImage(material.metalness) ||
         propertyCarriesImage(material.emission) || propertyCarriesImage(material.transparent);
}

// The animations the scene graph plays itself, registered under instance-unique ids.
std::vector<ModelAnimationInfo> collectNativeAnimations(
    const std::vector<std::shared_ptr<sg::Node>>& startNodes, const std::string& instanceID,
    std::map<std::string, NativeAnimationTarget>& targets) {
  std::vector<ModelAnimationInfo> animations;
  std::unordered_set<std::string> seen;
  for (const auto& start : startNodes) {
    start->enumerateHierarchy([&](sg::Node& node, bool&) {
      requireMainThread();
      for (const std::string& key : node.animationKeys()) {
        std::string id =
            instanceID + "|" + std::to_string(std::hash<const sg::Node*>{}(&node)) + "-" + key;
        if (!seen.insert(id).second) {
          continue;
        }
        double duration = node.animationDuration(key).value_or(0.0);
        targets[id] = {node.shared_from_this(), key};
        ModelAnimationInfo info;
        info.id = id;
        info.name = node.name().value_or("Node") + ": " + key;
        info.startTime = 0.0;
        info.endTime = duration;
        info.duration = duration;
        animations.push_back(std::move(info));
      }
    });
  }
  return animations;
}

}  // namespace

ModelStatistics calculateModelStatistics(
    const std::vector<std::shared_ptr<sg::Node>>& startNodes,
    const std::optional<import::ModelSceneStatistics>& sceneMetadata, const std::string& instanceID,
    const RecordedMaterialsLookup& recordedMaterials) {
  ModelStatistics statistics;
  std::vector<std::shared_ptr<sg::Node>> geometries = geometryNodes(startNodes);
  std::vector<std::shared_ptr<sg::Node>> skeletons = collectUniqueSkeletonRoots(startNodes);
  std::vector<ModelAnimationInfo> animations =
      collectNativeAnimations(startNodes, instanceID, statistics.nativeAnimationTargets);
  ModelBounds bounds = measureModelBounds(startNodes, nullptr, true);

  ModelInfo& info = statistics.info;
  for (const auto& node : geometries) {
    const sg::Geometry& geometry = *node->geometry();
    if (auto vertices = geometry.firstSource(sg::GeometrySemantic::vertex)) {
      info.vertexCount += static_cast<std::int64_t>(vertices->vectorCount());
    }
    for (const auto& element : geometry.elements()) {
      auto count = static_cast<std::int64_t>(element->primitiveCount());
      switch (element->primitiveType()) {
        case sg::PrimitiveType::triangles:
        case sg::PrimitiveType::triangleStrip:
          info.faceCount += count;
          info.triangleCount += count;
          break;
        case sg::PrimitiveType::polygon:
          info.faceCount += count;
          break;
        case sg::PrimitiveType::line:
        case sg::PrimitiveType::point:
          break;
      }
    }
    const std::vector<std::shared_ptr<sg::Material>>* recorded =
        recordedMaterials ? recordedMaterials(geometry) : nullptr;
    const auto& materials = recorded != nullptr ? *recorded : geometry.materials();
    info.materialCount += static_cast<std::int64_t>(materials.size());
    for (const auto& material : materials) {
      if (material && isTexturedMaterial(*material)) {
        info.textureCount += 1;
      }
    }
  }
  info.meshCount = static_cast<std::int64_t>(geometries.size());
  if (!sceneMetadata) {
    info.skeletonCount = static_cast<std::int64_t>(skeletons.size());
    info.boneCount = countUniqueBones(skeletons);
    info.animations = std::move(animations);
  } else {
    info.skeletonCount = sceneMetadata->skeletonCount;
    info.boneCount = sceneMetadata->boneCount;
    for (const ModelAnimationInfo& original : sceneMetadata->animations) {
      ModelAnimationInfo registered = original;
      registered.id = instanceID + "|" + original.id;
      statistics.fallbackAnimationTargets[registered.id] =
          FallbackAnimationTarget{original.id, sceneMetadata->animationPlayer, registered};
      info.animations.push_back(std::move(registered));
    }
  }
  info.animationCount = static_cast<std::int64_t>(info.animations.size());
  info.dimensions =
      ModelDimensions{static_cast<float>(bounds.extent.x), static_cast<float>(bounds.extent.y),
                      static_cast<float>(bounds.extent.z)};
  return statistics;
}

bool detectRigging(const std::vector<std::shared_ptr<sg::Node>>& modelRoots) {
  for (const auto& root : collectSkeletonRoots(modelRoots)) {
    if (!root->children().empty()) {
      return true;
    }
  }
  return false;
}

}  // namespace orvanel
