#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_reader.h"
#include "import/common/model_scene_load_result.h"
#include "import/common/scene_file_load.h"
#include "types/model_format.h"

namespace orvanel::import::usd {

/// The USD road (USD, USDA, USDC, USDZ): our own reader; a +Z-up stage is turned upright.
ModelSceneLoadResult readUsd(const ModelLoadRequest& request);

/// The USD road after its reader: as sceneFileLoadResult, then a +Z-up stage is turned upright.
ModelSceneLoadResult usdSceneLoadResult(import::SceneFileLoad load, ModelFormat format);

/// USD, USDA, USDC: staged with every folder searched as a resource tree; USDZ (a package of its
/// own) with the textures and asset folders. A stage that draws nothing gets a
/// "usd.nothing-drawn" warning.
extern const ModelReader kReader;

}  // namespace orvanel::import::usd
