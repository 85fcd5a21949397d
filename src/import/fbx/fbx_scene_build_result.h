#pragma once

#include "import/fbx/fbx_animation_dictionary.h"
#include "import/fbx/fbx_animation_player.h"
#include "platform/scene/scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// What the FBX scene builder made of one file: the scene, skeleton and bone counts, one
/// animation dictionary per stack, the build notices in the order produced, whether a drawn
/// triangle group uses a fallback material, and the animation player that keeps the FBX scene.
/// Immutable once made.
class FbxSceneBuildResult {
 public:
  FbxSceneBuildResult(std::shared_ptr<sg::Scene> scene, std::int64_t skeletonCount,
                      std::int64_t boneCount, std::vector<FbxAnimationDictionary> animations,
                      std::vector<std::string> diagnostics, bool usedMaterialFallback,
                      std::shared_ptr<FbxAnimationPlayer> animationPlayer)
      : scene_(std::move(scene)),
        skeletonCount_(skeletonCount),
        boneCount_(boneCount),
        animations_(std::move(animations)),
        diagnostics_(std::move(diagnostics)),
        usedMaterialFallback_(usedMaterialFallback),
        animationPlayer_(std::move(animationPlayer)) {}

  const std::shared_ptr<sg::Scene>& scene() const { return scene_; }
  /// Number of skin deformers in the file.
  std::int64_t skeletonCount() const { return skeletonCount_; }
  /// Distinct element ids among bone attributes and the bone nodes of skin clusters.
  std::int64_t boneCount() const { return boneCount_; }
  const std::vector<FbxAnimationDictionary>& animations() const { return animations_; }
  const std::vector<std::string>& diagnostics() const { return diagnostics_; }
  bool usedMaterialFallback() const { return usedMaterialFallback_; }
  const std::shared_ptr<FbxAnimationPlayer>& animationPlayer() const { return animationPlayer_; }

 private:
  std::shared_ptr<sg::Scene> scene_;
  std::int64_t skeletonCount_;
  std::int64_t boneCount_;
  std::vector<FbxAnimationDictionary> animations_;
  std::vector<std::string> diagnostics_;
  bool usedMaterialFallback_;
  std::shared_ptr<FbxAnimationPlayer> animationPlayer_;
};

}  // namespace orvanel::import::fbx
