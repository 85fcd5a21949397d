#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "parts/model_node_path.h"
#include "parts/model_part_descriptor.h"
#include "parts/part_presentation_state.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// The part runtime of one loaded model instance: its logical part tree, the maps between part
/// nodes and their paths, the parts hidden in the loaded scene and the instance's part
/// presentation. The instance's rigid articulation is kept beside it in the model entry.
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
};

}  // namespace orvanel
