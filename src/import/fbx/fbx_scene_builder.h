#pragma once

#include "import/fbx/fbx_build_inputs.h"
#include "import/fbx/fbx_scene_build_result.h"
#include "platform/memory/work_budget.h"

#include <filesystem>
#include <vector>

namespace orvanel::import::fbx {

/// The FBX scene builder: reads an FBX file and builds a scene graph from it, either the
/// authored node tree (static files) or one world-space node per mesh (files with animation
/// curves or deformers). Every node it builds carries the five source-metadata keys.
class FbxSceneBuilder {
 public:
  /// The notice that opens the diagnostics of a flattened build.
  static constexpr const char* kHierarchyNotice =
      "FBX authored hierarchy is not exposed for rigid articulation because the file contains "
      "animation, skinning, morph targets, or cached deformation.";

  /// Loads the model at `modelPath`; textures are looked up in the model's folder, then in
  /// `assetDirectories` in order. The nodes, elements and triangles read and built are charged to
  /// `budget` when given; textures are registered with `images` when given (else with a cache of
  /// the build's own), to be decoded by its owner. The result's animation player keeps the
  /// parsed file for as long as something holds it. Throws FbxSceneBuilderError code 1 when the
  /// file cannot be read, code 2 when the build made no node with a geometry (the reader's
  /// emptiness rule); memory::WorkBudgetError past a budget limit.
  static FbxSceneBuildResult loadScene(const std::filesystem::path& modelPath,
                                       const std::vector<std::filesystem::path>& assetDirectories,
                                       int maximumTextureSide = image::kMaximumTextureSide,
                                       memory::WorkBudget* budget = nullptr,
                                       std::shared_ptr<import::TextureCache> images = nullptr);
};

}  // namespace orvanel::import::fbx
