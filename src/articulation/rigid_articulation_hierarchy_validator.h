#pragma once

#include <vector>

#include "parts/model_part_descriptor.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel {

/// True when the part tree has exactly the shape `descriptor` names: its root a top-level part
/// and its pivot a child of the root, both without geometry of their own; every name used
/// unique in the whole model; the root's children exactly the pivot and the fixed parts; the
/// pivot's children exactly the moving parts (the pivot part among them); and geometry on
/// exactly the fixed and moving parts. Reads nothing else and never fails.
bool rigidArticulationHierarchyMatchesExactly(const RigidArticulationDescriptor& descriptor,
                                              const std::vector<ModelPartDescriptor>& parts);

}  // namespace orvanel
