#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "articulation/rigid_articulation_binding.h"
#include "parts/model_node_path.h"
#include "parts/model_part_descriptor.h"
#include "parts/part_presentation_state.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// The part runtime of one loaded model instance: its logical part tree, the maps between part
/// nodes and their paths, the parts hidden in the loaded scene, the instance's part presentation
/// and the rigid articulation fields that the articulation set-up fills.
struct ScenePartRuntime {
  /// The top-level parts, in scene order, each with its subtree.
  std::vector<ModelPartDescriptor> descriptors;
  /// Every part node under its own path.
  std::unordered_map<ModelNodePath, std::shared_ptr<sg::Node>> nodesByPath;
  /// Every part node to its path, and every non-part node below a part to the path of its
  /// nearest part ancestor; keyed by node identity.
  std::unordered_map<const sg::Node*, ModelNodePath> pathsByNode;
  /// Paths of the part nodes that were hidden when the runtime was built.
  std::unordered_set<ModelNodePath> authoredHiddenPaths;
  PartPresentationState presentation;
  std::optional<RigidArticulationDescriptor> articulationDescriptor;
  std::optional<RigidArticulationBinding> articulationBinding;
  bool blocksRigidArticulationInference = false;
  std::optional<glm::quat> pivotBaseOrientation;
};

}  // namespace orvanel
