#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_reader.h"
#include "import/common/model_scene_load_result.h"

namespace orvanel::import::stl {

/// The STL road: our own reader, without asset directories. A file it cannot read counts as one
/// without content and fails with SceneLoadError::noDrawableGeometry.
ModelSceneLoadResult readStl(const ModelLoadRequest& request);

/// STL: staged with the textures and asset folders; a file without content fails with
/// SceneLoadError::noDrawableGeometry.
extern const ModelReader kReader;

}  // namespace orvanel::import::stl
