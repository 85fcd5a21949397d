#pragma once

#include "platform/scene/node.h"

namespace orvanel::sg {

/// The copy of `node` as it is currently displayed. Nothing is animated when rendering, so what
/// is displayed is the node's own current state: the node itself. Every read of a displayed
/// ("presentation") transform goes through here, so that this stays the one place that knows.
inline const Node& presentationNode(const Node& node) {
  return node;
}

}  // namespace orvanel::sg
