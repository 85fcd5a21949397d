#pragma once

#include <filesystem>

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"
#include "import/common/scene_file_load.h"
#include "types/model_format.h"

namespace orvanel::import {

/// The options of the scene-file readers (STL, PLY, USD, SCN) for `request`.
orvanel::import::SceneFileLoadOptions sceneFileLoadOptions(const ModelLoadRequest& request);

/// A scene from one of the scene-file readers in the common shape: each texture that could not
/// be used becomes a "scene.texture-unavailable" warning naming the texture path, each notice a
/// "scene.reference-skipped" warning, each content warning a warning of its own code, and each
/// layer that could not be used a "usd.layer-unavailable" warning naming the layer that asked
/// for it.
ModelSceneLoadResult sceneFileLoadResult(import::SceneFileLoad load, ModelFormat format);

}  // namespace orvanel::import
