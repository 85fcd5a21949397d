#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/common/model_scene_load_result.h"
#include "scene/scene_model_entry.h"
#include "types/model_info.h"

namespace orvanel::sg {
class Geometry;
class Material;
class Node;
}  // namespace orvanel::sg

namespace orvanel {

/// An animation the scene graph plays itself: the node that carries it and its key.
using NativeAnimationTarget = std::pair<std::shared_ptr<sg::Node>, std::string>;

/// The statistics of one model instance and the animations found while counting, each under
/// an id unique to the instance (the instance id, "|", then the animation's own id).
struct ModelStatistics {
  ModelInfo info;
  std::map<std::string, NativeAnimationTarget> nativeAnimationTargets;
  std::map<std::string, FallbackAnimationTarget> fallbackAnimationTargets;
};

/// The materials a geometry had when it was loaded, or null when none were recorded (the
/// geometry's current materials count then).
using RecordedMaterialsLookup =
    std::function<const std::vector<std::shared_ptr<sg::Material>>*(const sg::Geometry&)>;

/// Counts meshes, vertices, faces, triangles, materials, textured materials, skeletons, bones
/// and animations under `startNodes` and measures their dimensions (hidden nodes included). An
/// FBX instance's own skeleton, bone and animation figures (`sceneMetadata`) replace the
/// counted ones. Reads only the nodes; never fails.
ModelStatistics calculateModelStatistics(
    const std::vector<std::shared_ptr<sg::Node>>& startNodes,
    const std::optional<import::ModelSceneStatistics>& sceneMetadata, const std::string& instanceID,
    const RecordedMaterialsLookup& recordedMaterials);

/// True when a skeleton root under the model roots has a child.
bool detectRigging(const std::vector<std::shared_ptr<sg::Node>>& modelRoots);

}  // namespace orvanel
