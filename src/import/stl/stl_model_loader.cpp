/*
 * Loads an STL model for a request by reading the file into a scene within the request's work
 * budget; any STL read failure is reported as a model without drawable geometry.
 */
#include "import/stl/stl_model_loader.h"

#include <utility>

#include "import/common/scene_file_load_result.h"
#include "import/common/scene_load_error.h"
#include "import/stl/stl_load_error.h"
#include "import/stl/stl_scene_loader.h"

namespace orvanel {

ModelSceneLoadResult loadStlModel(const ModelLoadRequest& request) {
  loaders::SceneFileLoadOptions options;
  options.budget = request.budget;
  loaders::SceneFileLoad load;
  try {
    load = import::stl::loadStlScene(request.modelPath, options);
  } catch (const import::stl::StlLoadError&) {
    // The StlLoadError's reason is dropped, so the caller sees only the model's path.
    throw SceneLoadError::noDrawableGeometry(request.modelPath);
  }
  return nonEmptySceneLoadResult(std::move(load), request);
}

}  // namespace orvanel
