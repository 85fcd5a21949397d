#pragma once

#include <memory>

#include "parts/scene_part_runtime.h"
#include "types/model_info.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// What listing and posing read of one loaded model instance: its part runtime, its statistics
/// and its root node. A view: the instance it is made from outlives it.
struct PosableModelInstance {
  const ScenePartRuntime& parts;
  const ModelInfo& modelInfo;
  std::shared_ptr<sg::Node> rootNode;
};

}  // namespace orvanel
