#pragma once

#include <memory>

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// The viewport's transform gizmo: a root node "__OrvanelInteractionOverlay" that is never
/// transformed and its content node "__OrvanelTransformGizmoContent", which carries the handles.
/// The command-line tool only ever clears it; its handles belong to an embedding viewer.
class ViewportTransformGizmo {
 public:
  ViewportTransformGizmo();

  const std::shared_ptr<sg::Node>& rootNode() const { return rootNode_; }
  const std::shared_ptr<sg::Node>& contentNode() const { return contentNode_; }

  /// Removes every handle and label from the content node; the root, its parent and any world
  /// axes under the root are left alone.
  void clear();

 private:
  std::shared_ptr<sg::Node> rootNode_;
  std::shared_ptr<sg::Node> contentNode_;
};

}  // namespace orvanel
