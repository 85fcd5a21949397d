#include <algorithm>
#include <array>

#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_graph_queries.h"
#include "scene/overlay_geometry.h"
#include "scene/overlay_node_names.h"
#include "scene/scene_colors.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

double largestComponent(const glm::dvec3& v) {
  return std::max({v.x, v.y, v.z});
}

}  // namespace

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

std::vector<std::shared_ptr<sg::Node>> SceneController::targetModelRootsForOverlays() const {
  if (transformTarget_) {
    if (transformTarget_->kind == ViewportTransformTarget::Kind::scene) {
      return modelRootNodes_;
    }
    if (const SceneModelEntry* entry = modelEntry(transformTarget_->modelID)) {
      return {entry->rootNode};
    }
    return {};
  }
  if (selectedModelInstanceID_) {
    if (const SceneModelEntry* entry = modelEntry(*selectedModelInstanceID_)) {
      return {entry->rootNode};
    }
  }
  return modelRootNodes_;
}

std::shared_ptr<sg::Node> SceneController::overlayCoordinateNode() const {
  if (transformTarget_) {
    if (transformTarget_->kind == ViewportTransformTarget::Kind::scene) {
      return sceneTransformNode_;
    }
    const SceneModelEntry* entry = modelEntry(transformTarget_->modelID);
    return entry ? entry->rootNode : nullptr;
  }
  if (selectedModelInstanceID_) {
    const SceneModelEntry* entry = modelEntry(*selectedModelInstanceID_);
    return entry ? entry->rootNode : nullptr;
  }
  return modelRootNodes_.empty() ? nullptr : sceneTransformNode_;
}

bool SceneController::rootsContainVisibleGeometry(
    const std::vector<std::shared_ptr<sg::Node>>& roots) {
  for (const auto& node : geometryNodes(roots)) {
    if (!node->isHiddenInHierarchy()) {
      return true;
    }
  }
  return false;
}

std::shared_ptr<sg::Node> SceneController::makeSelectionOverlay() const {
  std::vector<std::shared_ptr<sg::Node>> roots;
  bool chosen = false;
  if (!(transformTarget_ && transformTarget_->kind == ViewportTransformTarget::Kind::scene) &&
      selectedModelInstanceID_) {
    const SceneModelEntry* entry = modelEntry(*selectedModelInstanceID_);
    if (entry && entry->parts.presentation.selectedPartPath) {
      auto found = entry->parts.nodesByPath.find(*entry->parts.presentation.selectedPartPath);
      if (found == entry->parts.nodesByPath.end() || found->second->isHiddenInHierarchy()) {
        return nullptr;
      }
      roots = {found->second};
      chosen = true;
    }
  }
  if (!chosen) {
    roots = targetModelRootsForOverlays();
  }
  if (roots.empty() || !rootsContainVisibleGeometry(roots)) {
    return nullptr;
  }
  ModelBounds bounds = measureModelBounds(roots, nullptr, false);
  glm::dvec3 lo = bounds.center - bounds.extent / 2.0;
  glm::dvec3 hi = bounds.center + bounds.extent / 2.0;
  const std::array<glm::dvec3, 8> c{glm::dvec3(lo.x, lo.y, lo.z), glm::dvec3(hi.x, lo.y, lo.z),
                                    glm::dvec3(hi.x, hi.y, lo.z), glm::dvec3(lo.x, hi.y, lo.z),
                                    glm::dvec3(lo.x, lo.y, hi.z), glm::dvec3(hi.x, lo.y, hi.z),
                                    glm::dvec3(hi.x, hi.y, hi.z), glm::dvec3(lo.x, hi.y, hi.z)};
  constexpr std::array<std::pair<int, int>, 12> kEdges{{{0, 1},
                                                        {1, 2},
                                                        {2, 3},
                                                        {3, 0},
                                                        {4, 5},
                                                        {5, 6},
                                                        {6, 7},
                                                        {7, 4},
                                                        {0, 4},
                                                        {1, 5},
                                                        {2, 6},
                                                        {3, 7}}};
  auto overlay = sg::Node::make(kSelectionOverlayName);
  for (const auto& [from, to] : kEdges) {
    overlay->addChild(makeLine(c[from], c[to], image::NamedColor::systemTeal));
  }
  return overlay;
}

std::shared_ptr<sg::Node> SceneController::makePivotOverlay() const {
  auto overlay = sg::Node::make(kPivotOverlayName);
  ModelBounds bounds = measureModelBounds(targetModelRootsForOverlays(), nullptr, true);
  double length = std::max(0.25, 0.18 * largestComponent(bounds.extent));
  double radius = 0.018 * length;

  glm::dvec3 pivot;
  if (std::optional<glm::vec3> target = targetWorldPivot()) {
    pivot = glm::dvec3(*target);
  } else if (const SceneModelEntry* entry =
                 selectedModelInstanceID_ ? modelEntry(*selectedModelInstanceID_) : nullptr) {
    pivot = entry->rootNode->worldPosition();
  } else {
    pivot = sceneTransformNode_->worldPosition();
  }
  overlay->setPosition(pivot);
  overlay->addChild(
      makeAxis(glm::dvec3(0.0), glm::dvec3(length, 0, 0), radius, image::NamedColor::systemRed));
  overlay->addChild(
      makeAxis(glm::dvec3(0.0), glm::dvec3(0, length, 0), radius, image::NamedColor::systemGreen));
  overlay->addChild(
      makeAxis(glm::dvec3(0.0), glm::dvec3(0, 0, length), radius, image::NamedColor::systemBlue));
  auto sphere = sg::makeSphere(2.4 * radius);
  auto material = sg::Material::make();
  material->diffuse.contents = sceneColor(image::NamedColor::label);
  sphere->setMaterials({material});
  overlay->addChild(sg::Node::make(sphere));
  return overlay;
}

std::shared_ptr<sg::Node> SceneController::makeRiggingOverlay() const {
  auto overlay = sg::Node::make(kRiggingOverlayName);
  std::vector<std::shared_ptr<sg::Node>> roots = targetModelRootsForOverlays();
  std::shared_ptr<sg::Node> coordinate = overlayCoordinateNode();
  if (!coordinate) {
    return overlay;
  }
  overlay->setTransform(coordinate->worldTransform());
  ModelBounds bounds = measureModelBounds(roots, coordinate.get(), true);
  double jointRadius = std::max(0.02, 0.01 * largestComponent(bounds.extent));

  for (const auto& skeleton : collectSkeletonRoots(roots)) {
    // Depth first: a joint, then per child the bone line to it and the child's own subtree.
    struct Step {
      const sg::Node* node;
      const sg::Node* lineFrom;  // set for a bone line step
    };
    std::vector<Step> stack{{skeleton.get(), nullptr}};
    while (!stack.empty()) {
      Step step = stack.back();
      stack.pop_back();
      glm::dvec3 point = step.node->convertPositionTo(glm::dvec3(0.0), coordinate.get());
      if (step.lineFrom != nullptr) {
        glm::dvec3 from = step.lineFrom->convertPositionTo(glm::dvec3(0.0), coordinate.get());
        overlay->addChild(makeLine(from, point, image::NamedColor::systemYellow));
        continue;
      }
      overlay->addChild(makeJointMarker(point, jointRadius));
      const auto& children = step.node->children();
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        stack.push_back({child->get(), nullptr});
        stack.push_back({child->get(), step.node});
      }
    }
  }
  return overlay;
}

std::shared_ptr<sg::Node> SceneController::makeMeshVertexOverlay() const {
  auto overlay = sg::Node::make(kMeshVertexOverlayName);
  std::shared_ptr<sg::Node> coordinate = overlayCoordinateNode();
  if (!coordinate) {
    return overlay;
  }
  overlay->setTransform(coordinate->worldTransform());
  for (const auto& node : geometryNodes(targetModelRootsForOverlays())) {
    if (auto points = makeVertexPointNode(*node, coordinate.get())) {
      overlay->addChild(points);
    }
  }
  return overlay;
}

void SceneController::rebuildViewportOverlays() {
  removeOverlay();
  rebuildInteractionOverlay();
  auto container = sg::Node::make(kOverlayNodeName);
  if (includesSelectionOverlayForCurrentOptions_ && currentOptions_.showsSelectionFrame &&
      !isPhotoModeActive_ && !isSelectionOverlaySuppressedForCapture_) {
    if (auto selection = makeSelectionOverlay()) {
      container->addChild(selection);
    }
  }
  if (!isPhotoModeActive_) {
    if (!isSelectionOverlaySuppressedForCapture_ && currentOptions_.showsPivot) {
      container->addChild(makePivotOverlay());
    }
    if (currentOptions_.showsRigging) {
      auto rigging = makeRiggingOverlay();
      if (!rigging->children().empty()) {
        container->addChild(rigging);
      }
    }
  }
  if (currentOptions_.surfaceMode == SurfaceMode::mesh) {
    auto vertices = makeMeshVertexOverlay();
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
  auto vertices = makeMeshVertexOverlay();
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
