#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanel::testing {

/// One polygon mesh to write as a USD layer.
struct UsdcMeshContent {
  std::vector<float> points;  // x, y, z per point
  std::vector<std::int32_t> faceVertexCounts;
  std::vector<std::int32_t> faceVertexIndices;
  /// x, y, z per point (vertex interpolation), or none.
  std::vector<float> normals;
  std::string upAxis = "Y";
};

/// A flat grid of `triangleCount` triangles (rounded up to whole quads, two triangles each),
/// for load benchmarks.
UsdcMeshContent triangleGridMesh(std::size_t triangleCount);

/// A USDC file in crate version 0.`minor`.`patch` holding the Xform prim /World with the Mesh
/// prim /World/Mesh (points, face counts and indices, normals when given, extent-free), the
/// layer's upAxis and
/// metersPerUnit 0.01, and defaultPrim "World". Its face indices are integer-coded from 0.5.0 on.
std::vector<std::uint8_t> writeUsdcMeshFile(const UsdcMeshContent& mesh, std::uint8_t minor = 8,
                                            std::uint8_t patch = 0);

/// A USDC file whose Scope prim /Data holds the int array attribute "values" of `count` zeros,
/// integer-coded and compressed: a few kilobytes that decode to 4 × `count` bytes.
std::vector<std::uint8_t> writeUsdcZerosFile(std::size_t count);

}  // namespace orvanel::testing
