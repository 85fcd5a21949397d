/*
 * Loads an SCN file through the scene loader, passes the load to noteNothingDrawn with the code
 * scn.nothing-drawn, and converts it into the model's load result.
 */
#include "import/scn/scn_model_loader.h"

#include <utility>

#include "import/common/scene_file_load_result.h"
#include "import/scn/scn_scene_loader.h"

namespace orvanel {

ModelSceneLoadResult loadScnModel(const ModelLoadRequest& request) {
  loaders::SceneFileLoad load =
      import::scn::loadScnScene(request.modelPath, sceneFileLoadOptions(request));
  noteNothingDrawn(load, "scn.nothing-drawn", "scene");
  return sceneFileLoadResult(std::move(load), request.format);
}

}  // namespace orvanel
