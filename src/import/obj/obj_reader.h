#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_reader.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel::import::obj {

/// The OBJ road: the material libraries are read first (a failure there ends the load), then
/// the file by our own reader when it is of the common kind, else by Assimp (see
/// readAssimpSceneFile); the libraries' surfaces and materials are applied to the scene. Each
/// library found in none of the folders searched becomes a "scene.material-library-unavailable"
/// warning naming it as the file writes it, first, and each texture of a drawn material that
/// could not be used a "scene.texture-unavailable" warning.
ModelSceneLoadResult readObj(const ModelLoadRequest& request);

/// OBJ: staged with the textures, material libraries and asset folders; a file without
/// geometry fails with SceneLoadError::noDrawableGeometry.
extern const ModelReader kReader;

}  // namespace orvanel::import::obj
