#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_reader.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel::import::scn {

/// The SCN road: our own reader.
ModelSceneLoadResult readScn(const ModelLoadRequest& request);

/// SCN: staged with the textures, the scene archives reference nodes bring in and the asset
/// folders; a scene that draws nothing gets a "scn.nothing-drawn" warning.
extern const ModelReader kReader;

}  // namespace orvanel::import::scn
