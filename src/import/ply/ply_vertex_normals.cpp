/*
 * Computes per-vertex normals for a PLY mesh in two passes. First each triangle writes its face
 * normal to its three corners, overwriting earlier ones. Then vertices are sorted by the exact
 * bits of their positions, and each run of equal keys takes the normalised sum of its members'
 * normals, so duplicated vertices along a seam shade alike.
 */
#include "import/ply/ply_vertex_normals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "import/common/mesh_node_assembly.h"

namespace orvanel::import::ply::detail {
namespace {

// The bits of a vertex's position, compared as one key.
struct PositionKey {
  // Raw bits, so 0.0 and -0.0 count as different positions and only bit-identical coordinates
  // group.
  std::uint32_t bits[3];
  auto operator<=>(const PositionKey&) const = default;
};

PositionKey keyOf(const float* position) {
  PositionKey key;
  std::memcpy(key.bits, position, sizeof key.bits);
  return key;
}

}  // namespace

std::vector<float> plyVertexNormals(const std::vector<float>& positions,
                                    const std::vector<std::uint32_t>& triangles) {
  const std::size_t vertexCount = positions.size() / 3;
  std::vector<float> normals(vertexCount * 3, 0.0f);
  // The t + 2 bound ignores a trailing partial triangle.
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    float normal[3];
    orvanel::import::detail::triangleNormal(&positions[std::size_t{triangles[t]} * 3],
                                            &positions[std::size_t{triangles[t + 1]} * 3],
                                            &positions[std::size_t{triangles[t + 2]} * 3], normal);
    for (int corner = 0; corner < 3; ++corner) {
      std::memcpy(&normals[std::size_t{triangles[t + corner]} * 3], normal, sizeof normal);
    }
  }
  // Group the vertices by position; within a group, in vertex order.
  std::vector<std::uint32_t> order(vertexCount);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return keyOf(&positions[std::size_t{a} * 3]) < keyOf(&positions[std::size_t{b} * 3]);
  });
  std::size_t first = 0;
  while (first < vertexCount) {
    const PositionKey key = keyOf(&positions[std::size_t{order[first]} * 3]);
    std::size_t end = first + 1;
    while (end < vertexCount && keyOf(&positions[std::size_t{order[end]} * 3]) == key) {
      ++end;
    }
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = first; i < end; ++i) {
      const float* n = &normals[std::size_t{order[i]} * 3];
      // A normal whose x came out NaN adds nothing to its group's sum.
      if (!std::isnan(n[0])) {
        sum[0] += n[0];
        sum[1] += n[1];
        sum[2] += n[2];
      }
    }
    orvanel::import::detail::normalizeSafe(sum);
    // Every vertex in the group takes the shared normal, including one no triangle uses that sits
    // at a used vertex's position.
    for (std::size_t i = first; i < end; ++i) {
      std::memcpy(&normals[std::size_t{order[i]} * 3], sum, sizeof sum);
    }
    first = end;
  }
  return normals;
}

}  // namespace orvanel::import::ply::detail
