#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "import/common/model_scene_load_result.h"
#include "import/common/scene_file_load.h"
#include "platform/fs/staging_record.h"
#include "types/model_format.h"

namespace orvanel {

class FbxFallbackLoadResult;

/// Loads `modelFile` by the reader of `format`; textures and other resources are looked up in
/// the model's folder, then in `assetDirectories` in order. Every reader gives the same result:
///   glTF, GLB   our glTF loader;
///   FBX         the FBX scene builder, with its statistics and animation player;
///   OBJ         Assimp, with the material-library normaliser prepared before and applied after;
///   DAE         Assimp;
///               (OBJ and DAE: a file without geometry, such as cameras or lights alone, fails
///               with SceneLoadError::emptyModelIOScene; other failures keep Assimp's reason)
///   STL, PLY    our own readers without asset directories; a file that yields no content fails
///               with SceneLoadError::emptyModelIOScene;
///   SCN, USD*   our own readers; a scene that draws nothing gets a "scn.nothing-drawn" or
///               "usd.nothing-drawn" warning.
/// `staging`, when the model was staged, tells the USD and SCN readers where each staged file
/// came from, so that the files a model names by paths that climb out of its folder are found.
/// Every reader charges what it builds to one work budget for the model, counted from the
/// model file and the further files the reader opens; the finished scene's drawn work (nodes,
/// elements and triangles, a geometry drawn by N nodes counted N times) is checked against it
/// too. Throws memory::WorkBudgetError naming the limit a load passes, else the reader's error.
ModelSceneLoadResult loadModelScene(const std::filesystem::path& modelFile, ModelFormat format,
                                    const std::vector<std::filesystem::path>& assetDirectories,
                                    std::shared_ptr<const fs::StagingRecord> staging = nullptr);

/// A scene from one of the scene-file readers in the common shape: each texture that could not
/// be used becomes a "scene.texture-unavailable" warning naming the texture path, each notice a
/// "scene.reference-skipped" warning, each content warning a warning of its own code, and each
/// layer that could not be used a "usd.layer-unavailable" warning naming the layer that asked
/// for it.
ModelSceneLoadResult sceneFileLoadResult(loaders::SceneFileLoad load, ModelFormat format);

/// The USD road after its reader: as sceneFileLoadResult, then a +Z-up stage is turned upright.
ModelSceneLoadResult usdSceneLoadResult(loaders::SceneFileLoad load, ModelFormat format);

/// The FBX scene builder's result in the common shape: its notices as "fbx.material-resource"
/// warnings, a "fbx.material-fallback" warning when a fallback material was used, and its
/// skeleton and bone counts, animations and player.
ModelSceneLoadResult fbxSceneLoadResult(const FbxFallbackLoadResult& result);

}  // namespace orvanel
