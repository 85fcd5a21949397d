#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory/work_budget.h"
#include "platform/scene/material.h"
#include "platform/scene/node.h"

namespace orvanel::import::detail {

/// The per-vertex arrays and triangle list a simple model reader fills, already in the layout
/// the scene graph keeps (no copy is made when they become geometry sources).
struct MeshArrays {
  /// Three floats per vertex.
  std::vector<float> positions;
  /// Three floats per vertex, or empty.
  std::vector<float> normals;
  /// Four floats (red, green, blue, alpha) per vertex, or empty.
  std::vector<float> colors;
  /// Two floats per vertex, or empty.
  std::vector<float> texcoords;
  /// Three vertex numbers per triangle.
  std::vector<std::uint32_t> triangles;
  /// The vertices form triangles in order, three by three, and `triangles` is not used.
  bool consecutiveTriangles = false;
  /// The vertices are drawn as points, each once, and `triangles` is not used (a point cloud).
  bool points = false;
};

/// Gives a point element the size point clouds are drawn with: 4 pixels across, never less
/// than 2 nor more than 4, so that points stay visible at any output size.
void usePointCloudSize(sg::GeometryElement& element);

/// The material PLY models and point clouds are drawn with: white Lambert, with a white
/// specular colour, double-sided.
std::shared_ptr<sg::Material> whiteLambertMaterial();

/// A node (named `name` when given) whose geometry (named the same) shows `arrays` as one
/// triangle element (or point element, for points) drawn with `material`. Throws `SceneGraphError`
/// when an index addresses no vertex.
std::shared_ptr<sg::Node> makeMeshNode(MeshArrays arrays, const std::optional<std::string>& name,
                                       std::shared_ptr<sg::Material> material);

/// Charges `budget` what one mesh node adds: the node, its one element and the `primitives`
/// (triangles, or points) it draws. Throws memory::WorkBudgetError past a limit.
void chargeMeshNode(memory::WorkBudget& budget, std::uint64_t primitives);

/// Scales the vector (three floats) to unit length in single precision, by the reciprocal of its
/// length; a vector of length zero (or NaN) stays as it is.
void normalizeSafe(float* vector);

/// The unit normal of the triangle a, b, c (three floats each) by the right-hand rule, computed
/// in single precision; (0, 0, 0) for a triangle without area.
void triangleNormal(const float* a, const float* b, const float* c, float* normal);

}  // namespace orvanel::import::detail
