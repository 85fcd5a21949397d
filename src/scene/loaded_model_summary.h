#pragma once

#include <optional>
#include <vector>

#include "parts/part_presentation_state.h"
#include "types/model_info.h"
#include "types/model_load_diagnostic.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel {

/// The result of adding one model instance: its statistics, diagnostics and the part and
/// articulation state a viewer writes back into its document.
struct LoadedModelSummary {
  ModelInfo modelInfo;
  std::vector<ModelLoadDiagnostic> diagnostics;
  std::optional<RigidArticulationDescriptor> rigidArticulationDescriptor;
  bool blocksRigidArticulationInference = false;
  PartPresentationState partPresentationState;
};

}  // namespace orvanel
