#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_reader.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel::import::fbx {

class FbxSceneBuildResult;

/// The FBX road: the FBX scene builder (FbxSceneBuilder::loadScene), its result in the
/// common shape. Its errors (FbxSceneBuilderError) leave it as they are.
ModelSceneLoadResult readFbx(const ModelLoadRequest& request);

/// The FBX scene builder's result in the common shape: its notices as "fbx.material-resource"
/// warnings, a "fbx.material-fallback" warning when a fallback material was used, and its
/// skeleton and bone counts, animations and animation player (which keeps the parsed FBX scene)
/// as the statistics.
ModelSceneLoadResult fbxSceneLoadResult(const FbxSceneBuildResult& result);

/// FBX: staged with the textures, asset folders and the "<model>.fbm" texture folder (and a
/// producer's articulation report); a file without geometry fails with
/// FbxSceneBuilderError::noGeometry (code 2).
extern const ModelReader kReader;

}  // namespace orvanel::import::fbx
