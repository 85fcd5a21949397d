#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel {

/// The SCN road: our own reader; a scene that draws nothing gets a "scn.nothing-drawn" warning.
ModelSceneLoadResult loadScnModel(const ModelLoadRequest& request);

}  // namespace orvanel
