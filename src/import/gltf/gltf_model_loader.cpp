/*
 * Forwards a load request to GltfSceneLoader::loadScene field by field, dereferencing the
 * request's budget and image pointers, so both must be non-null.
 */
#include "import/gltf/gltf_model_loader.h"

#include "import/gltf/gltf_scene_loader.h"

namespace orvanel {

ModelSceneLoadResult loadGltfModel(const ModelLoadRequest& request) {
  return import::gltf::GltfSceneLoader::loadScene(request.modelPath, request.assetDirectories,
                                                  request.format, *request.budget, *request.images);
}

}  // namespace orvanel
