#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parts/scene_part_runtime.h"
#include "types/model_format.h"
#include "types/model_info.h"
#include "types/model_load_diagnostic.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// What the articulation set-up of one model load is given.
struct RigidArticulationSetupRequest {
  std::string modelID;
  std::filesystem::path modelURL;
  ModelFormat format;
  ModelInfo modelInfo;
  std::optional<RigidArticulationDescriptor> persistedDescriptor;
  bool blocksInference = false;
  std::shared_ptr<sg::Node> rootNode;
};

/// Settles at most one rigid articulation for a freshly loaded model instance and stores it in
/// the runtime, returning the articulation diagnostics. Settling a hinge is not built yet: the
/// set-up returns no diagnostics and changes nothing.
std::vector<ModelLoadDiagnostic> setUpRigidArticulation(
    const RigidArticulationSetupRequest& request, ScenePartRuntime& runtime);

}  // namespace orvanel
