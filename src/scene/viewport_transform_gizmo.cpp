#include "scene/viewport_transform_gizmo.h"

#include "platform/scene/node.h"

namespace orvanel {
namespace {
constexpr std::int64_t kGizmoRenderingOrder = 100000;
}

ViewportTransformGizmo::ViewportTransformGizmo()
    : rootNode_(sg::Node::make("__OrvanelInteractionOverlay")),
      contentNode_(sg::Node::make("__OrvanelTransformGizmoContent")) {
  rootNode_->setRenderingOrder(kGizmoRenderingOrder);
  contentNode_->setRenderingOrder(kGizmoRenderingOrder);
  rootNode_->addChild(contentNode_);
}

void ViewportTransformGizmo::clear() {
  auto children = contentNode_->children();
  for (const auto& child : children) {
    child->removeFromParent();
  }
}

}  // namespace orvanel
