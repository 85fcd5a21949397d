// The analysis overlay container: rebuilt from the display options, kept out of captures.

#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scene/overlay_node_names.h"
#include "scene/scene_controller.h"

namespace orvanel {

OverlaySubject SceneController::overlaySubject() const {
  return OverlaySubject{transformTarget_, selectedModelInstanceID_, modelEntries_,
                        modelRootNodes_,  sceneTransformNode_,      targetWorldPivot()};
}

bool SceneController::isTransientCaptureOverlay(const sg::Node& node) {
  return node.hasName(kSelectionOverlayName) || node.hasName(kInteractionOverlayName);
}

void SceneController::removeOverlay() {
  auto children = scene_->rootNode()->children();
  for (const auto& child : children) {
    if (child->hasName(kOverlayNodeName)) {
      child->removeFromParent();
    }
  }
}

void SceneController::rebuildViewportOverlays() {
  removeOverlay();
  rebuildInteractionOverlay();
  auto container = sg::Node::make(kOverlayNodeName);
  if (includesSelectionOverlayForCurrentOptions_ && currentOptions_.showsSelectionFrame &&
      !isPhotoModeActive_ && !isSelectionOverlaySuppressedForCapture_) {
    if (auto selection = makeSelectionOverlay(overlaySubject())) {
      container->addChild(selection);
    }
  }
  if (!isPhotoModeActive_) {
    if (!isSelectionOverlaySuppressedForCapture_ && currentOptions_.showsPivot) {
      container->addChild(makePivotOverlay(overlaySubject()));
    }
    if (currentOptions_.showsRigging) {
      auto rigging = makeRiggingOverlay(overlaySubject());
      if (!rigging->children().empty()) {
        container->addChild(rigging);
      }
    }
  }
  if (currentOptions_.surfaceMode == SurfaceMode::mesh) {
    auto vertices = makeMeshVertexOverlay(overlaySubject());
    if (!vertices->children().empty()) {
      container->addChild(vertices);
    }
  }
  if (!container->children().empty()) {
    scene_->rootNode()->addChild(container);
  }
}

void SceneController::rebuildMeshVertexOverlay() {
  if (currentOptions_.surfaceMode != SurfaceMode::mesh) {
    return;
  }
  std::shared_ptr<sg::Node> container = scene_->rootNode()->childNode(kOverlayNodeName, false);
  if (container) {
    if (auto stale = container->childNode(kMeshVertexOverlayName, false)) {
      stale->removeFromParent();
    }
  }
  auto vertices = makeMeshVertexOverlay(overlaySubject());
  if (vertices->children().empty()) {
    // Like a full rebuild, leave no empty container behind.
    if (container && container->children().empty()) {
      container->removeFromParent();
    }
    return;
  }
  if (!container) {
    container = sg::Node::make(kOverlayNodeName);
    scene_->rootNode()->addChild(container);
  }
  container->addChild(vertices);
}

SceneController::CaptureSuppression::CaptureSuppression(SceneController& controller)
    : controller_(controller), previous_(controller.isSelectionOverlaySuppressedForCapture_) {
  if (!(controller_.isSelectionOverlaySuppressedForCapture_ &&
        controller_.isInteractionOverlaySuppressedForCapture_)) {
    controller_.isSelectionOverlaySuppressedForCapture_ = true;
    controller_.isInteractionOverlaySuppressedForCapture_ = true;
    controller_.applySurfaceMode(controller_.currentOptions_.surfaceMode);
    controller_.rebuildViewportOverlays();
  }
}

SceneController::CaptureSuppression::~CaptureSuppression() {
  if (previous_ != controller_.isSelectionOverlaySuppressedForCapture_ ||
      previous_ != controller_.isInteractionOverlaySuppressedForCapture_) {
    controller_.isSelectionOverlaySuppressedForCapture_ = previous_;
    controller_.isInteractionOverlaySuppressedForCapture_ = previous_;
    controller_.applySurfaceMode(controller_.currentOptions_.surfaceMode);
    controller_.rebuildViewportOverlays();
  }
}

}  // namespace orvanel
