#include "scene/analysis_overlays.h"

#include <algorithm>
#include <array>

#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "platform/scene/scene_graph_queries.h"
#include "scene/model_bounds.h"
#include "scene/overlay_geometry.h"
#include "scene/overlay_node_names.h"
#include "scene/scene_colors.h"

namespace orvanel {
namespace {

double largestComponent(const glm::dvec3& v) {
  return std::max({v.x, v.y, v.z});
}

}  // namespace

const SceneModelEntry* OverlaySubject::entry(const std::string& id) const {
  auto found = modelEntries.find(id);
  return found == modelEntries.end() ? nullptr : &found->second;
}

std::vector<std::shared_ptr<sg::Node>> targetModelRootsForOverlays(const OverlaySubject& subject) {
  if (subject.transformTarget) {
    if (subject.transformTarget->kind == ViewportTransformTarget::Kind::scene) {
      return subject.modelRootNodes;
    }
    if (const SceneModelEntry* entry = subject.entry(subject.transformTarget->modelID)) {
      return {entry->rootNode};
    }
    return {};
  }
  if (subject.selectedModelInstanceID) {
    if (const SceneModelEntry* entry = subject.entry(*subject.selectedModelInstanceID)) {
      return {entry->rootNode};
    }
  }
  return subject.modelRootNodes;
}

std::shared_ptr<sg::Node> overlayCoordinateNode(const OverlaySubject& subject) {
  if (subject.transformTarget) {
    if (subject.transformTarget->kind == ViewportTransformTarget::Kind::scene) {
      return subject.sceneTransformNode;
    }
    const SceneModelEntry* entry = subject.entry(subject.transformTarget->modelID);
    return entry ? entry->rootNode : nullptr;
  }
  if (subject.selectedModelInstanceID) {
    const SceneModelEntry* entry = subject.entry(*subject.selectedModelInstanceID);
    return entry ? entry->rootNode : nullptr;
  }
  return subject.modelRootNodes.empty() ? nullptr : subject.sceneTransformNode;
}

bool rootsContainVisibleGeometry(const std::vector<std::shared_ptr<sg::Node>>& roots) {
  for (const auto& node : geometryNodes(roots)) {
    if (!node->isHiddenInHierarchy()) {
      return true;
    }
  }
  return false;
}

std::shared_ptr<sg::Node> makeSelectionOverlay(const OverlaySubject& subject) {
  std::vector<std::shared_ptr<sg::Node>> roots;
  bool chosen = false;
  if (!(subject.transformTarget &&
        subject.transformTarget->kind == ViewportTransformTarget::Kind::scene) &&
      subject.selectedModelInstanceID) {
    const SceneModelEntry* entry = subject.entry(*subject.selectedModelInstanceID);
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
    roots = targetModelRootsForOverlays(subject);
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

std::shared_ptr<sg::Node> makePivotOverlay(const OverlaySubject& subject) {
  auto overlay = sg::Node::make(kPivotOverlayName);
  ModelBounds bounds = measureModelBounds(targetModelRootsForOverlays(subject), nullptr, true);
  double length = std::max(0.25, 0.18 * largestComponent(bounds.extent));
  double radius = 0.018 * length;

  glm::dvec3 pivot;
  if (std::optional<glm::vec3> target = subject.targetWorldPivot) {
    pivot = glm::dvec3(*target);
  } else if (const SceneModelEntry* entry = subject.selectedModelInstanceID
                                                ? subject.entry(*subject.selectedModelInstanceID)
                                                : nullptr) {
    pivot = entry->rootNode->worldPosition();
  } else {
    pivot = subject.sceneTransformNode->worldPosition();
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

std::shared_ptr<sg::Node> makeRiggingOverlay(const OverlaySubject& subject) {
  auto overlay = sg::Node::make(kRiggingOverlayName);
  std::vector<std::shared_ptr<sg::Node>> roots = targetModelRootsForOverlays(subject);
  std::shared_ptr<sg::Node> coordinate = overlayCoordinateNode(subject);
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

std::shared_ptr<sg::Node> makeMeshVertexOverlay(const OverlaySubject& subject) {
  auto overlay = sg::Node::make(kMeshVertexOverlayName);
  std::shared_ptr<sg::Node> coordinate = overlayCoordinateNode(subject);
  if (!coordinate) {
    return overlay;
  }
  overlay->setTransform(coordinate->worldTransform());
  for (const auto& node : geometryNodes(targetModelRootsForOverlays(subject))) {
    if (auto points = makeVertexPointNode(*node, coordinate.get())) {
      overlay->addChild(points);
    }
  }
  return overlay;
}

}  // namespace orvanel
