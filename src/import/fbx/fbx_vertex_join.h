#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "import/common/vertex_join_table.h"

namespace orvanel::import::fbx {

/// Collects the vertices of one geometry, each a fixed number of floats (all its attributes
/// side by side), and gives corners whose floats are bit for bit the same one shared vertex.
/// The vertices are kept attribute by attribute, so each attribute's floats can be handed on
/// without copying.
class FbxVertexJoin {
 public:
  /// `widths`: floats of each attribute, in the order they sit in a vertex;
  /// `expectedVertices` sizes the first table. More than `mostVertices` vertices fail with
  /// `import::detail::VertexJoinTableError`.
  FbxVertexJoin(std::vector<std::size_t> widths, std::size_t expectedVertices,
                std::uint64_t mostVertices = import::detail::VertexJoinTable::kMostVertices);

  /// The index of the vertex with exactly these floats (the sum of `widths` of them), added
  /// when new.
  std::uint32_t add(std::span<const float> vertex);
  /// Adds the vertex without looking for an equal one and answers its index: for a caller that
  /// knows its vertices apart already. A join takes its vertices either way, never both.
  std::uint32_t append(std::span<const float> vertex);

  std::size_t vertexCount() const { return table_.vertexCount(); }
  /// The floats of attribute `attribute` of every vertex, in vertex order; the join gives them
  /// up and takes no more vertices afterwards.
  std::vector<float> takeColumn(std::size_t attribute);

 private:
  std::uint64_t hashOf(std::uint32_t index) const;
  bool equals(std::uint32_t index, std::span<const float> vertex) const;
  void store(std::span<const float> vertex);

  std::vector<std::size_t> widths_;
  std::vector<std::vector<float>> columns_;
  orvanel::import::detail::VertexJoinTable table_;
};

}  // namespace orvanel::import::fbx
