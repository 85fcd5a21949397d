#pragma once

#include <optional>
#include <string>
#include <vector>

#include "parts/model_node_path.h"
#include "types/rigid_articulation_validation.h"
#include "types/viewport_axis.h"

namespace orvanel {

/// A rigid hinge bound to the node paths of one model instance: the root, the pivot (a child of
/// the root) turning about `axis`, the fixed and moving parts (distinct, in path order) and the
/// part that carries the hinge, with the fingerprint of the descriptor it was made from. A plain
/// record; resolution builds it.
struct RigidArticulationBinding {
  std::string modelInstanceID;  // instance UUID text
  std::string descriptorFingerprint;
  ModelNodePath rootPath;
  ModelNodePath pivotPath;
  std::vector<ModelNodePath> fixedPartPaths;
  std::optional<ModelNodePath> pivotPartPath;
  std::vector<ModelNodePath> movingPartPaths;
  ViewportAxis axis = ViewportAxis::y;
  RigidArticulationValidation validation;
};

}  // namespace orvanel
