#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/scene/scene.h"
#include "types/model_animation_info.h"
#include "types/model_load_diagnostic.h"

namespace orvanel {

class FbxAnimationPlayer;

/// What the FBX scene builder adds to a load for the statistics: its skeleton and bone counts,
/// its animations and the player that keeps the FBX scene.
struct FbxSceneMetadata {
  std::int64_t skeletonCount = 0;
  std::int64_t boneCount = 0;
  std::vector<ModelAnimationInfo> animations;
  std::shared_ptr<FbxAnimationPlayer> animationPlayer;
};

/// What a scene loader produced: the loaded scene and its remarks, in order, and for FBX files
/// the builder's statistics and animation player.
struct ModelSceneLoadResult {
  std::shared_ptr<sg::Scene> scene;
  std::vector<ModelLoadDiagnostic> diagnostics;
  std::optional<FbxSceneMetadata> fbxMetadata;
};

}  // namespace orvanel
