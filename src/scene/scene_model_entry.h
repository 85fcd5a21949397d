#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "articulation/rigid_articulation_state.h"
#include "import/common/model_scene_load_result.h"
#include "parts/scene_part_runtime.h"
#include "types/model_animation_info.h"
#include "types/model_info.h"
#include "types/model_load_diagnostic.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel::import::fbx {
class FbxAnimationPlayer;
}

namespace orvanel {

/// An FBX animation registered for playback: the builder's id, its player and the animation
/// as listed in the statistics.
struct FallbackAnimationTarget {
  std::string originalID;
  std::shared_ptr<import::fbx::FbxAnimationPlayer> player;
  ModelAnimationInfo info;
};

/// The controller's record of one loaded model instance.
struct SceneModelEntry {
  std::string id;  // instance UUID text
  std::shared_ptr<sg::Node> rootNode;
  ModelInfo modelInfo;
  /// The FBX scene builder's animation player, kept with the model's animations (the same one
  /// their `FallbackAnimationTarget`s hold); null for every other format.
  std::shared_ptr<import::fbx::FbxAnimationPlayer> fbxAnimationPlayer;
  std::vector<ModelLoadDiagnostic> diagnostics;
  ScenePartRuntime parts;
  RigidArticulationState articulation;
};

}  // namespace orvanel
