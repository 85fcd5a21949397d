/*
 * Loads a PLY model by passing the request's path and work budget to loadPlyScene. It then hands
 * the loaded scene and the request to nonEmptySceneLoadResult.
 */
#include "import/ply/ply_model_loader.h"

#include <utility>

#include "import/common/scene_file_load_result.h"
#include "import/common/scene_load_error.h"
#include "import/ply/ply_load_error.h"
#include "import/ply/ply_scene_loader.h"

namespace orvanel {

ModelSceneLoadResult loadPlyModel(const ModelLoadRequest& request) {
  loaders::SceneFileLoadOptions options;
  options.budget = request.budget;
  loaders::SceneFileLoad load;
  try {
    load = import::ply::loadPlyScene(request.modelPath, options);
  } catch (const import::ply::PlyLoadError&) {
    // Only PlyLoadError is translated here; any other exception, such as a budget error, passes
    // through unchanged.
    throw SceneLoadError::noDrawableGeometry(request.modelPath);
  }
  return nonEmptySceneLoadResult(std::move(load), request);
}

}  // namespace orvanel
