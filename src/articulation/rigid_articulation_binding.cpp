#include "articulation/rigid_articulation_binding.h"

#include <algorithm>

namespace orvanel {

std::optional<RigidArticulationPartRole> role(const RigidArticulationBinding& binding,
                                              const ModelNodePath& path) {
  if (path == binding.pivotPath || (binding.pivotPartPath && path == *binding.pivotPartPath)) {
    return RigidArticulationPartRole::pivot;
  }
  const auto covers = [&](const std::vector<ModelNodePath>& paths) {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const ModelNodePath& candidate) { return candidate.isPrefix(path); });
  };
  if (covers(binding.movingPartPaths)) {
    return RigidArticulationPartRole::moving;
  }
  if (covers(binding.fixedPartPaths)) {
    return RigidArticulationPartRole::fixed;
  }
  return std::nullopt;
}

}  // namespace orvanel
