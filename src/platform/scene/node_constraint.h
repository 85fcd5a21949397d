#pragma once

namespace orvanel::sg {

/// Constraints that change how a node is drawn. A billboard node keeps its position and scale
/// but is turned so that its local +Z faces the camera (its local +Y along the camera's up).
enum class NodeConstraint {
  billboard,
};

}  // namespace orvanel::sg
