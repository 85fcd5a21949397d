#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// Euler rotation orders as FBX numbers them ("RotationOrder").
enum class RotationOrder { xyz, xzy, yzx, yxz, zxy, zyx, spheric };

/// How a node inherits its parent's scale ("InheritType"). Componentwise scaling (RrSs) is
/// composed like normal inheritance, which it equals for uniform parent scales.
enum class InheritMode { normal, ignoreParentScale, componentwiseScale };

/// The transform properties of a node as authored (or as evaluated at a time), in the file's
/// own axes. Angles are in degrees.
struct TransformProperties {
  glm::dvec3 translation{0.0};
  glm::dvec3 rotation{0.0};
  glm::dvec3 scaling{1.0};
  glm::dvec3 rotationOffset{0.0};
  glm::dvec3 rotationPivot{0.0};
  glm::dvec3 scalingOffset{0.0};
  glm::dvec3 scalingPivot{0.0};
  glm::dvec3 preRotation{0.0};
  glm::dvec3 postRotation{0.0};
  glm::dvec3 geometricTranslation{0.0};
  glm::dvec3 geometricRotation{0.0};
  glm::dvec3 geometricScaling{1.0};
  RotationOrder rotationOrder = RotationOrder::xyz;
  InheritMode inheritMode = InheritMode::normal;
  double visibility = 1.0;
};

/// One node of the transform hierarchy (a Model record, or the implicit root). Indices refer to
/// the scene's typed lists. Matrices are column-major and already in the scene's right-handed
/// Y-up axes.
struct Node {
  std::uint32_t elementId = 0;
  std::string name;
  bool isRoot = false;
  std::optional<std::size_t> parent;
  std::vector<std::size_t> children;
  std::optional<std::size_t> mesh;
  std::optional<std::size_t> light;
  std::optional<std::size_t> camera;
  std::optional<std::size_t> bone;
  std::vector<std::size_t> materials;
  bool visible = true;
  // The reader makes no helper nodes of its own; these stay false and exist for callers that
  // skip made-up nodes.
  bool isGeometryTransformHelper = false;
  bool isScaleHelper = false;

  TransformProperties transform;
  glm::dmat4 nodeToParent{1.0};
  glm::dmat4 nodeToWorld{1.0};
  glm::dmat4 geometryToNode{1.0};
  glm::dmat4 geometryToWorld{1.0};
};

}  // namespace orvanel::import::fbx
