#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel {

class FbxFallbackLoadResult;

/// The FBX road: the FBX scene builder (FbxFallbackSceneLoader::loadScene), its result in the
/// common shape. Its errors (FbxFallbackSceneLoaderError) leave it as they are.
ModelSceneLoadResult loadFbxModel(const ModelLoadRequest& request);

/// The FBX scene builder's result in the common shape: its notices as "fbx.material-resource"
/// warnings, a "fbx.material-fallback" warning when a fallback material was used, and its
/// skeleton and bone counts, animations and player.
ModelSceneLoadResult fbxSceneLoadResult(const FbxFallbackLoadResult& result);

}  // namespace orvanel
