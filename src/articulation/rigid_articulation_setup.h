#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "articulation/rigid_articulation_state.h"
#include "import/model_file_sha256.h"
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
  std::filesystem::path modelPath;
  ModelFormat format;
  ModelInfo modelInfo;
  std::optional<RigidArticulationDescriptor> persistedDescriptor;
  bool blocksInference = false;
  std::shared_ptr<sg::Node> rootNode;
  /// Where the import staged a producer's report for this model, if it did. Only there is a
  /// report looked for; without one the hinge comes from inference alone.
  std::optional<std::filesystem::path> articulationReportPath;
  /// The run's model hashes, so the file is hashed once whoever asks; null hashes afresh.
  orvanel::import::FileSHA256Cache* fileHashes = nullptr;
};

/// Settles at most one rigid hinge of a freshly loaded FBX or GLB model instance and returns
/// the articulation diagnostics (none or one). The descriptor comes from the persisted one
/// (when its schema is 1 and its hash matches the model file), else from the staged report,
/// else from structural inference; it is resolved and physically verified, and a clean binding
/// is stored in `state` with the pivot's base matrix, the presentation's fingerprint updated
/// (the angle reset to 0 when the hinge changed) and the pivot turned to the stored angle.
/// When the set-up cannot evaluate a persisted descriptor (another format, no parts, an
/// animated or deformed model, a model that cannot be hashed) it keeps that descriptor and
/// the passed-in blocking flag unchanged in `state`, so a saved instance does not lose them.
/// Never throws: every problem becomes a diagnostic.
std::vector<ModelLoadDiagnostic> setUpRigidArticulation(
    const RigidArticulationSetupRequest& request, ScenePartRuntime& runtime,
    RigidArticulationState& state);

}  // namespace orvanel
