// The interaction overlay: the transform gizmo placed at the transform target and the world
// axes, hung directly under the scene's root node while they show something, and the cheap
// follow-up after a transform change.

#include <algorithm>

#include "platform/scene/node.h"
#include "platform/scene/presentation.h"
#include "platform/scene/scene.h"
#include "scene/overlay_node_names.h"
#include "scene/rendered_view.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

bool isTransformMode(ViewportInteractionMode mode) {
  return mode == ViewportInteractionMode::move || mode == ViewportInteractionMode::rotate ||
         mode == ViewportInteractionMode::scale;
}

const glm::quat kIdentityOrientation(1.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

ViewportInteraction& SceneController::interaction() {
  if (!interaction_) {
    interaction_ = std::make_unique<ViewportInteraction>(transformGizmo_);
  }
  return *interaction_;
}

ViewportInteractionMode SceneController::interactionMode() const {
  return interaction_ ? interaction_->mode() : ViewportInteractionMode::camera;
}

bool SceneController::isTransformInteractionEnabled() const {
  return !interaction_ || interaction_->isTransformInteractionEnabled();
}

void SceneController::updateGizmoScreenScale() {
  const std::shared_ptr<RenderedView> view = renderedView_.lock();
  if (!view) {
    return;
  }
  std::shared_ptr<sg::Node> pointOfView = view->pointOfView();
  transformGizmo_.updateScreenScale(pointOfView ? *pointOfView : *cameraNode_,
                                    view->boundsHeight());
}

void SceneController::placeGizmoContent(const glm::vec3& position, const glm::quat& orientation) {
  const std::shared_ptr<sg::Node>& content = transformGizmo_.contentNode();
  content->setPosition(glm::dvec3(ViewportTransformGizmo::sanitizedPosition(position)));
  content->setFloatOrientation(ViewportTransformGizmo::sanitizedOrientation(orientation));
}

void SceneController::placeGizmoAtArticulationPivot(const sg::Node& pivotNode) {
  const sg::Node& displayed = sg::presentationNode(pivotNode);
  placeGizmoContent(glm::vec3(displayed.worldPosition()), glm::quat(displayed.worldOrientation()));
}

glm::quat SceneController::gizmoOrientationForCurrentMode() const {
  if (interactionMode() == ViewportInteractionMode::scale && transformTarget_) {
    return targetWorldOrientation(*transformTarget_);
  }
  return kIdentityOrientation;
}

void SceneController::rebuildInteractionOverlay() {
  const std::shared_ptr<sg::Node>& root = transformGizmo_.rootNode();
  root->removeFromParent();
  auto children = root->children();
  for (const auto& child : children) {
    if (child->hasName(kWorldAxesName)) {
      child->removeFromParent();
    }
  }
  transformGizmo_.clear();
  if (isPhotoModeActive_ || isInteractionOverlaySuppressedForCapture_) {
    return;
  }

  bool addedWorldAxes = false;
  if (currentOptions_.showsWorldAxes && !modelRootNodes_.empty()) {
    const ModelBounds bounds = measureModelBounds(modelRootNodes_, nullptr, true);
    const double largest = std::max({bounds.extent.x, bounds.extent.y, bounds.extent.z, 1.0});
    root->addChild(ViewportTransformGizmo::worldAxesNode(static_cast<float>(0.75 * largest)));
    addedWorldAxes = true;
  }

  bool builtHandles = false;
  if (isTransformInteractionEnabled() && interactionMode() == ViewportInteractionMode::rotate) {
    if (const std::optional<ArticulationContext> context = activeArticulationContext()) {
      transformGizmo_.clear();
      placeGizmoAtArticulationPivot(*context->pivotNode);
      // A valid articulation always turns its pivot about the pivot's local y axis.
      transformGizmo_.buildRotationHandle(ViewportAxis::y);
      transformGizmo_.updateAppearances();
      updateGizmoScreenScale();
      builtHandles = true;
    }
  }
  if (!builtHandles && isTransformInteractionEnabled() && isTransformMode(interactionMode())) {
    if (const std::optional<glm::vec3> pivot = targetWorldPivot()) {
      const glm::quat orientation = gizmoOrientationForCurrentMode();
      transformGizmo_.clear();
      placeGizmoContent(*pivot, orientation);
      switch (interactionMode()) {
        case ViewportInteractionMode::move:
          transformGizmo_.buildMoveHandles();
          break;
        case ViewportInteractionMode::scale:
          transformGizmo_.buildScaleHandles();
          break;
        default:
          for (ViewportAxis axis : kAllViewportAxes) {
            transformGizmo_.buildRotationHandle(axis);
          }
          break;
      }
      transformGizmo_.updateAppearances();
      updateGizmoScreenScale();
      builtHandles = true;
    }
  }
  if (!builtHandles && !addedWorldAxes) {
    return;
  }
  scene_->rootNode()->addChild(root);
}

void SceneController::refreshDynamicTransformOverlays() {
  if (!isPhotoModeActive_ && !isInteractionOverlaySuppressedForCapture_ &&
      isTransformInteractionEnabled()) {
    std::optional<ArticulationContext> context;
    if (interactionMode() == ViewportInteractionMode::rotate) {
      context = activeArticulationContext();
    }
    if (context) {
      placeGizmoAtArticulationPivot(*context->pivotNode);
      updateGizmoScreenScale();
    } else if (isTransformMode(interactionMode())) {
      if (const std::optional<glm::vec3> pivot = targetWorldPivot()) {
        placeGizmoContent(*pivot, gizmoOrientationForCurrentMode());
        updateGizmoScreenScale();
      }
    }
  }

  std::shared_ptr<sg::Node> container = scene_->rootNode()->childNode(kOverlayNodeName, false);
  if (!container) {
    return;
  }
  updateTransformFollowingOverlayRoots(*container);
  auto children = container->children();
  for (const auto& child : children) {
    if (child->hasName(kSelectionOverlayName) || child->hasName(kPivotOverlayName)) {
      child->removeFromParent();
    }
  }
  if (!isPhotoModeActive_ && !isSelectionOverlaySuppressedForCapture_) {
    if (includesSelectionOverlayForCurrentOptions_ && currentOptions_.showsSelectionFrame) {
      if (auto selection = makeSelectionOverlay(overlaySubject())) {
        container->addChild(selection);
      }
    }
    if (currentOptions_.showsPivot) {
      container->addChild(makePivotOverlay(overlaySubject()));
    }
  }
}

void SceneController::updateTransformFollowingOverlayRoots(sg::Node& container) const {
  std::shared_ptr<sg::Node> coordinate = overlayCoordinateNode(overlaySubject());
  if (!coordinate) {
    return;
  }
  // The overlay roots take the coordinate node's world transform in single precision.
  const glm::dmat4 world(glm::mat4(coordinate->worldTransform()));
  auto children = container.children();
  for (const auto& child : children) {
    if (child->hasName(kRiggingOverlayName) || child->hasName(kMeshVertexOverlayName)) {
      child->setTransform(world);
    }
  }
}

}  // namespace orvanel
