#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvanel {

/// Collects the vertices of one geometry, each a fixed number of floats (all its attributes
/// side by side), and gives corners whose floats are bit for bit the same one shared vertex.
class FbxVertexJoin {
 public:
  /// `stride`: floats per vertex; `expectedVertices` sizes the first table.
  FbxVertexJoin(std::size_t stride, std::size_t expectedVertices);

  /// The index of the vertex with exactly these floats (`stride` of them), added when new.
  std::uint32_t add(std::span<const float> vertex);

  std::size_t vertexCount() const { return data_.size() / stride_; }
  /// The floats `offset` to `offset + width` of every vertex, in vertex order.
  std::vector<float> column(std::size_t offset, std::size_t width) const;

 private:
  std::uint64_t hash(const float* vertex) const;
  void grow();

  std::size_t stride_;
  std::vector<float> data_;
  std::vector<std::uint32_t> table_;  // vertex index + 1; 0 marks an empty slot
  std::size_t mask_ = 0;
};

}  // namespace orvanel
