/*
 * Registers the USD reader. A format table gives each of the four USD formats its display name and
 * staging plan. A reader function loads the scene, converts the load into a model result and then
 * turns a +Z-up scene upright.
 */
#include "import/usd/usd_reader.h"

#include <array>
#include <utility>

#include "import/common/scene_file_load_result.h"
#include "import/usd/usd_scene_loader.h"
#include "import/usd/usd_up_axis_normalization.h"

namespace orvanel::import::usd {
namespace {

// USD, USDA and USDC share this plan, which copies the model's folder as a resource tree. The USDZ
// entry takes a default-constructed plan instead.
constexpr StagingPlan kResourceTree{StagingPlan::Copy::resourceTree, {}, {}, false};
constexpr std::array kFormats{
    ReadFormat{ModelFormat::usd, "USD", kResourceTree},
    ReadFormat{ModelFormat::usda, "USDA", kResourceTree},
    ReadFormat{ModelFormat::usdc, "USDC", kResourceTree},
    ReadFormat{ModelFormat::usdz, "USDZ", {}},
};

}  // namespace

ModelSceneLoadResult readUsd(const ModelLoadRequest& request) {
  return usdSceneLoadResult(loadUsdScene(request.modelPath, sceneFileLoadOptions(request)),
                            request.format);
}

ModelSceneLoadResult usdSceneLoadResult(import::SceneFileLoad load, ModelFormat format) {
  ModelSceneLoadResult result = sceneFileLoadResult(std::move(load), format);
  // The upright turn runs only when the conversion produced a scene; any other result passes
  // through unchanged.
  if (result.scene) {
    UsdUpAxisNormalization::applyIfNeeded(*result.scene, format);
  }
  return result;
}

constinit const ModelReader kReader{kFormats, warnsWhenNothingDrawn("usd.nothing-drawn", "stage"),
                                    readUsd};

}  // namespace orvanel::import::usd
