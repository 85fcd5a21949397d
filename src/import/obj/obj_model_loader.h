#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel {

/// The OBJ road: the material libraries are read first (a failure there ends the load), then
/// the file by our own reader when it is of the common kind, else by Assimp (see
/// loadAssimpSceneFile); the libraries' surfaces and materials are applied to the scene, and
/// the textures of drawn materials that could not be used become warnings.
ModelSceneLoadResult loadObjModel(const ModelLoadRequest& request);

}  // namespace orvanel
