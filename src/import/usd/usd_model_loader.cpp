/*
 * Loads a USD model through the USD scene loader and adds the "usd.nothing-drawn" warning when the
 * stage draws nothing. It then converts the load into a model result and turns a +Z-up scene
 * upright.
 */
#include "import/usd/usd_model_loader.h"

#include <utility>

#include "import/common/scene_file_load_result.h"
#include "import/usd/usd_scene_loader.h"
#include "import/usd/usd_up_axis_normalization.h"

namespace orvanel {

ModelSceneLoadResult loadUsdModel(const ModelLoadRequest& request) {
  loaders::SceneFileLoad load =
      import::usd::loadUsdScene(request.modelPath, sceneFileLoadOptions(request));
  noteNothingDrawn(load, "usd.nothing-drawn", "stage");
  return usdSceneLoadResult(std::move(load), request.format);
}

ModelSceneLoadResult usdSceneLoadResult(loaders::SceneFileLoad load, ModelFormat format) {
  // Only a load that produced a scene can be turned upright; a result without one is returned
  // exactly as sceneFileLoadResult made it.
  ModelSceneLoadResult result = sceneFileLoadResult(std::move(load), format);
  if (result.scene) {
    UsdUpAxisNormalization::applyIfNeeded(*result.scene, format);
  }
  return result;
}

}  // namespace orvanel
