#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/scene/scene.h"
#include "types/model_animation_info.h"
#include "types/model_load_diagnostic.h"

namespace orvanel::import::fbx {
class FbxAnimationPlayer;
}

namespace orvanel::import {

/// What a reader counts itself for the statistics, when its scene graph does not show it (the
/// FBX reader flattens skinned and animated files): skeletons, bones and animations, with the
/// FBX animation player that keeps the file's scene to show those animations.
struct ModelSceneStatistics {
  std::int64_t skeletonCount = 0;
  std::int64_t boneCount = 0;
  std::vector<ModelAnimationInfo> animations;
  /// The FBX scene builder's player, shared with the model's record in the scene controller;
  /// null for every other reader.
  std::shared_ptr<fbx::FbxAnimationPlayer> animationPlayer;
};

/// What a reader produced: the loaded scene and its remarks, in order, and the statistics the
/// reader counted itself, when it did.
struct ModelSceneLoadResult {
  std::shared_ptr<sg::Scene> scene;
  std::vector<ModelLoadDiagnostic> diagnostics;
  std::optional<ModelSceneStatistics> statistics;
};

}  // namespace orvanel::import
