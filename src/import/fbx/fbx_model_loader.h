#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel {

namespace import::fbx {
class FbxSceneBuildResult;
}

/// The FBX road: the FBX scene builder (FbxSceneBuilder::loadScene), its result in the
/// common shape. Its errors (FbxSceneBuilderError) leave it as they are.
ModelSceneLoadResult loadFbxModel(const ModelLoadRequest& request);

/// The FBX scene builder's result in the common shape: its notices as "fbx.material-resource"
/// warnings, a "fbx.material-fallback" warning when a fallback material was used, and its
/// skeleton and bone counts, animations and player.
ModelSceneLoadResult fbxSceneLoadResult(const import::fbx::FbxSceneBuildResult& result);

}  // namespace orvanel
