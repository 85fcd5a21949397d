#include "import/common/model_reader.h"

#include "import/common/scene_load_error.h"

namespace orvanel::import {

void throwNoDrawableGeometry(const ModelLoadRequest& request) {
  throw SceneLoadError::noDrawableGeometry(request.modelPath);
}

}  // namespace orvanel::import
