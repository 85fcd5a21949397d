#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_reader.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel::import::gltf {

/// The glTF road (glTF, GLB): our glTF loader (GltfSceneLoader::loadScene), charging the
/// request's work budget; the files a manifest names are read from the model's folder.
ModelSceneLoadResult readGltf(const ModelLoadRequest& request);

/// glTF and GLB: a .gltf manifest is staged with the files it names, a GLB with the textures
/// and asset folders (and a producer's articulation report); a scene without geometry fails
/// with GltfSceneLoaderError::emptyScene.
extern const ModelReader kReader;

}  // namespace orvanel::import::gltf
