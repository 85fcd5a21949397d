/*
 * Builds each node's matrices from its transform properties: Euler rotations from degree triples
 * in a chosen axis order, the local chain of offsets, pivots, pre- and post-rotation and scale,
 * and a separate geometric transform for the node's content. updateNodeTransforms first lists the
 * nodes breadth-first from the root, then walks that list. For each node it conjugates the local
 * and geometric matrices by the scene's axis conversion and multiplies down to world space. Where
 * the inherit mode asks for it, it divides out the parent's own scale.
 */
#include "import/fbx/node_transforms.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace orvanel::import::fbx::detail {

namespace {

// `axis` is 0, 1 or 2 for x, y or z. The unit vector along it is the rotation axis, and degrees
// become radians for glm.
glm::dmat4 axisRotation(int axis, double degrees) {
  glm::dvec3 direction(0.0);
  direction[axis] = 1.0;
  return glm::rotate(glm::dmat4(1.0), glm::radians(degrees), direction);
}

glm::dmat4 translation(const glm::dvec3& offset) {
  return glm::translate(glm::dmat4(1.0), offset);
}

glm::dmat4 scaling(const glm::dvec3& factors) {
  return glm::scale(glm::dmat4(1.0), factors);
}

// The length of a column's first three components is the scale along that axis when there is no
// shear. For example, scaling(2, 3, 4) gives 3 for column 1.
double columnLength(const glm::dmat4& m, int column) {
  return glm::length(glm::dvec3(m[column]));
}

}  // namespace

glm::dmat4 eulerRotation(const glm::dvec3& degrees, RotationOrder order) {
  const glm::dmat4 x = axisRotation(0, degrees.x);
  const glm::dmat4 y = axisRotation(1, degrees.y);
  const glm::dmat4 z = axisRotation(2, degrees.z);
  // The first named axis is applied first, so it stands rightmost.
  switch (order) {
    // For example, xzy gives y * z * x: a column vector turns about x, then z, then y.
    case RotationOrder::xzy:
      return y * z * x;
    case RotationOrder::yzx:
      return x * z * y;
    case RotationOrder::yxz:
      return z * x * y;
    case RotationOrder::zxy:
      return y * x * z;
    case RotationOrder::zyx:
      return x * y * z;
    case RotationOrder::xyz:
    // Spheric and any order not listed fall back to xyz.
    case RotationOrder::spheric:
    default:
      return z * y * x;
  }
}

glm::dmat4 localTransform(const TransformProperties& p) {
  const glm::dmat4 rotation = eulerRotation(p.rotation, p.rotationOrder);
  // Pre- and post-rotation always use xyz order, whatever the node's own rotation order is.
  const glm::dmat4 pre = eulerRotation(p.preRotation, RotationOrder::xyz);
  const glm::dmat4 postInverse = glm::inverse(eulerRotation(p.postRotation, RotationOrder::xyz));
  return translation(p.translation) * translation(p.rotationOffset) * translation(p.rotationPivot) *
         pre * rotation * postInverse * translation(-p.rotationPivot) *
         translation(p.scalingOffset) * translation(p.scalingPivot) * scaling(p.scaling) *
         translation(-p.scalingPivot);
}

// Geometric rotation also uses xyz order. This matrix enters only geometryToNode, never
// nodeToWorld, so children do not inherit it.
glm::dmat4 geometricTransform(const TransformProperties& p) {
  return translation(p.geometricTranslation) *
         eulerRotation(p.geometricRotation, RotationOrder::xyz) * scaling(p.geometricScaling);
}

void updateNodeTransforms(Scene& scene) {
  const glm::dmat4& conversion = scene.settings.axisConversion;
  const glm::dmat4 inverseConversion = glm::inverse(conversion);
  // Breadth-first from the root: every parent is finished before its children.
  std::vector<std::size_t> order;
  order.reserve(scene.nodes.size());
  // scene.rootNode must index `nodes`. Children that are out of range or already seen are skipped,
  // so a cycle or a shared child is visited once. Nodes not reachable from the root keep their old
  // matrices.
  order.push_back(scene.rootNode);
  std::vector<bool> seen(scene.nodes.size(), false);
  seen[scene.rootNode] = true;
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t child : scene.nodes[order[i]].children) {
      if (child < seen.size() && !seen[child]) {
        seen[child] = true;
        order.push_back(child);
      }
    }
  }
  for (std::size_t index : order) {
    Node& node = scene.nodes[index];
    // The root always gets identity matrices and is visible, whatever its properties say.
    if (node.isRoot) {
      node.nodeToParent = glm::dmat4(1.0);
      node.nodeToWorld = glm::dmat4(1.0);
      node.geometryToNode = glm::dmat4(1.0);
      node.geometryToWorld = glm::dmat4(1.0);
      node.visible = true;
      continue;
    }
    // Conjugating by the axis conversion keeps every transform valid for geometry that has
    // itself been converted.
    node.nodeToParent = conversion * localTransform(node.transform) * inverseConversion;
    node.geometryToNode = conversion * geometricTransform(node.transform) * inverseConversion;
    // Only the node's own visibility property counts; the parent's visibility is not combined in.
    node.visible = node.transform.visibility != 0.0;
    glm::dmat4 parentToWorld(1.0);
    // `node.parent` must index `nodes`. The parent's nodeToWorld is already final, because the
    // breadth-first order listed it earlier.
    if (node.parent) {
      const Node& parent = scene.nodes[*node.parent];
      parentToWorld = parent.nodeToWorld;
      if (node.transform.inheritMode == InheritMode::ignoreParentScale && !parent.isRoot) {
        // The child does not take on its parent's own scale ("segment scale compensate").
        const glm::dmat4& local = parent.nodeToParent;
        const glm::dvec3 parentScale(columnLength(local, 0), columnLength(local, 1),
                                     columnLength(local, 2));
        glm::dvec3 inverseScale(1.0);
        for (int axis = 0; axis < 3; ++axis) {
          // A degenerate axis scale at or below 1e-300 keeps a factor of 1 rather than dividing by
          // it. For example, a parent local scale of (2, 0, 4) gives (0.5, 1, 0.25).
          inverseScale[axis] = parentScale[axis] > 1e-300 ? 1.0 / parentScale[axis] : 1.0;
        }
        // Multiplied on the child side of parentToWorld, so only the parent's local scale is
        // undone. That scale is measured from the axis-converted nodeToParent.
        parentToWorld = parentToWorld * scaling(inverseScale);
      }
    }
    node.nodeToWorld = parentToWorld * node.nodeToParent;
    node.geometryToWorld = node.nodeToWorld * node.geometryToNode;
  }
}

}  // namespace orvanel::import::fbx::detail
