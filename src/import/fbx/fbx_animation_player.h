#pragma once

#include "import/fbx/fbx_build_inputs.h"
#include "import/fbx/scene.h"
#include "platform/scene/scene.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// Keeps the FBX scene of a load and shows one of its animation stacks at a time: it evaluates
/// the scene and rebuilds the geometry of the flattened mesh nodes ("__fbx_<id>__…") of a built
/// scene. Main thread only.
class FbxAnimationPlayer {
 public:
  /// Keeps `scene`; geometry is rebuilt with `inputs`, its textures registered with the same
  /// texture cache as the load's.
  FbxAnimationPlayer(Scene scene, FbxBuildInputs inputs);

  /// The index of the first stack whose identifier (see `animationIdentifierForStack`) is `id`;
  /// none for an empty text or when no stack matches.
  std::optional<std::size_t> animationStackForId(const std::string& id) const;
  /// True when the stack is found and has animation.
  bool canPlayAnimationWithId(const std::string& id) const;
  /// Maps element ids to the scene's nodes named "__fbx_<decimal>__…"; a later node with the
  /// same number replaces an earlier one.
  static std::map<std::uint32_t, sg::Node*> meshNodeMapForScene(const sg::Scene& scene);
  /// Evaluates the stack at `time` seconds (not clamped) and gives every mapped node new
  /// geometry; returns true when at least one node changed. Anything that fails leaves the scene
  /// unchanged and answers false.
  bool applyAnimationWithId(const std::string& id, double time, sg::Scene& scene);

 private:
  Scene scene_;
  FbxBuildInputs inputs_;
};

}  // namespace orvanel::import::fbx
