#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel {

/// The glTF road (glTF, GLB): our glTF loader (GltfSceneLoader::loadScene), charging the
/// request's work budget.
ModelSceneLoadResult loadGltfModel(const ModelLoadRequest& request);

}  // namespace orvanel
