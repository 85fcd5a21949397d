#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel {

/// The PLY road: our own reader, without asset directories. A file it cannot read counts as one
/// without content, as the model-import framework reads broken PLY files as empty assets: that
/// and a file that yields no content fail with SceneLoadError::noDrawableGeometry.
ModelSceneLoadResult loadPlyModel(const ModelLoadRequest& request);

}  // namespace orvanel
