#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/geometry.h"

namespace orvanel::sg {

/// One joint that moves a vertex, and how much.
struct SkinInfluence {
  std::uint32_t joint = 0;
  float weight = 0.0f;
};

/// The influences of every vertex of a geometry in one table: vertex v's are
/// `entries[offsets[v]]` up to `entries[offsets[v + 1]]`.
struct SkinInfluences {
  std::vector<std::size_t> offsets{0};
  std::vector<SkinInfluence> entries;

  std::size_t vertexCount() const { return offsets.size() - 1; }
  std::span<const SkinInfluence> of(std::size_t vertex) const {
    return std::span(entries).subspan(offsets[vertex], offsets[vertex + 1] - offsets[vertex]);
  }
};

/// `bindGeometry` deformed by linear blend skinning, in the space of the node that draws it
/// (whose world transform is `nodeWorld`): each vertex moved by the weighted sum of
/// `jointMatrices` (a joint's world transform times its inverse bind matrix) over its
/// influences, then into the node's space; normals by the inverse transpose of that matrix and
/// tangents by the matrix itself, both kept at unit length. The weights of a vertex are
/// normalised to sum to 1; weights that are not positive and finite, and joints past
/// `jointMatrices`, are passed over, and a vertex left without influences (or past
/// `influences.vertexCount()`) keeps its place. The result shares the elements, the other
/// sources, the name and the materials of `bindGeometry`. When `nodeWorld` cannot be inverted
/// nothing can be placed in the node's space, and `bindGeometry` itself is returned.
std::shared_ptr<Geometry> skinnedGeometry(const std::shared_ptr<Geometry>& bindGeometry,
                                          const SkinInfluences& influences,
                                          std::span<const glm::dmat4> jointMatrices,
                                          const glm::dmat4& nodeWorld);

}  // namespace orvanel::sg
