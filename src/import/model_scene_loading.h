#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"
#include "platform/fs/staging_record.h"
#include "types/model_format.h"

namespace orvanel {

/// The reader of `format`, each in its own folder, all of one shape:
///   glTF, GLB   our glTF loader (gltf/);
///   FBX         the FBX scene builder, with its statistics and animation player (fbx/);
///   OBJ         our reader or Assimp, with the material libraries read before and applied
///               after (obj/);
///   DAE         Assimp (assimp/);
///               (OBJ and DAE: a file without geometry, such as cameras or lights alone, fails
///               with SceneLoadError::noDrawableGeometry; other failures keep Assimp's reason)
///   STL, PLY    our own readers without asset directories; a file that yields no content fails
///               with SceneLoadError::noDrawableGeometry (stl/, ply/);
///   SCN, USD*   our own readers; a scene that draws nothing gets a "scn.nothing-drawn" or
///               "usd.nothing-drawn" warning (scn/, usd/).
ModelLoader modelLoader(ModelFormat format);

/// Loads `modelFile` by the reader of `format`; textures and other resources are looked up in
/// the model's folder, then in `assetDirectories` in order. `staging`, when the model was
/// staged, tells the USD and SCN readers where each staged file came from, so that the files a
/// model names by paths that climb out of its folder are found.
/// Every reader charges what it builds to one work budget for the model, counted from the
/// model file and the further files the reader opens; the finished scene's drawn work (nodes,
/// elements and triangles, a geometry drawn by N nodes counted N times) is checked against it
/// too. The images the reader registered are decoded last, within the budget's limit of image
/// bytes: the largest are reduced first, each with a "scene.texture-reduced" warning, and one
/// that does not fit even reduced is left out with a "scene.texture-unavailable" warning.
/// Throws memory::WorkBudgetError naming the limit a load passes, else the reader's error.
ModelSceneLoadResult loadModelScene(const std::filesystem::path& modelFile, ModelFormat format,
                                    const std::vector<std::filesystem::path>& assetDirectories,
                                    std::shared_ptr<const fs::StagingRecord> staging = nullptr);

}  // namespace orvanel
