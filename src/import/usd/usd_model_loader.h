#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"
#include "import/common/scene_file_load.h"
#include "types/model_format.h"

namespace orvanel {

/// The USD road (USD, USDA, USDC, USDZ): our own reader; a stage that draws nothing gets a
/// "usd.nothing-drawn" warning, and a +Z-up stage is turned upright.
ModelSceneLoadResult loadUsdModel(const ModelLoadRequest& request);

/// The USD road after its reader: as sceneFileLoadResult, then a +Z-up stage is turned upright.
ModelSceneLoadResult usdSceneLoadResult(loaders::SceneFileLoad load, ModelFormat format);

}  // namespace orvanel
