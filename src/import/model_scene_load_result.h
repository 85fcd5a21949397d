#pragma once

#include <memory>
#include <vector>

#include "platform/scene/scene.h"
#include "types/model_load_diagnostic.h"

namespace orvanel {

/// What a scene loader produced: the loaded scene and its remarks, in order.
struct ModelSceneLoadResult {
  std::shared_ptr<sg::Scene> scene;
  std::vector<ModelLoadDiagnostic> diagnostics;
};

}  // namespace orvanel
