#include "import/fbx/fbx_vertex_join.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace orvanel {

namespace {

std::size_t tableSizeFor(std::size_t vertices) {
  // At most half full, so probe runs stay short.
  return std::bit_ceil(std::max<std::size_t>(16, vertices * 2));
}

}  // namespace

FbxVertexJoin::FbxVertexJoin(std::size_t stride, std::size_t expectedVertices)
    : stride_(stride), table_(tableSizeFor(expectedVertices), 0), mask_(table_.size() - 1) {
  data_.reserve(expectedVertices * stride_);
}

std::uint64_t FbxVertexJoin::hash(const float* vertex) const {
  std::uint64_t h = 0x9e3779b97f4a7c15ull;
  for (std::size_t i = 0; i < stride_; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, vertex + i, sizeof(bits));
    h = (h ^ bits) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  return h;
}

std::uint32_t FbxVertexJoin::add(std::span<const float> vertex) {
  std::size_t slot = hash(vertex.data()) & mask_;
  while (table_[slot] != 0) {
    const std::size_t index = table_[slot] - 1;
    if (std::memcmp(data_.data() + index * stride_, vertex.data(), stride_ * sizeof(float)) == 0) {
      return static_cast<std::uint32_t>(index);
    }
    slot = (slot + 1) & mask_;
  }
  const std::size_t index = vertexCount();
  if (index >= 0xffffffffu) {
    throw std::length_error("too many vertices for 32-bit indices");
  }
  data_.insert(data_.end(), vertex.begin(), vertex.end());
  table_[slot] = static_cast<std::uint32_t>(index + 1);
  if ((index + 1) * 2 > table_.size()) {
    grow();
  }
  return static_cast<std::uint32_t>(index);
}

void FbxVertexJoin::grow() {
  table_.assign(table_.size() * 2, 0);
  mask_ = table_.size() - 1;
  for (std::size_t index = 0; index < vertexCount(); ++index) {
    std::size_t slot = hash(data_.data() + index * stride_) & mask_;
    while (table_[slot] != 0) {
      slot = (slot + 1) & mask_;
    }
    table_[slot] = static_cast<std::uint32_t>(index + 1);
  }
}

std::vector<float> FbxVertexJoin::column(std::size_t offset, std::size_t width) const {
  std::vector<float> values;
  values.reserve(vertexCount() * width);
  for (std::size_t index = 0; index < vertexCount(); ++index) {
    const float* vertex = data_.data() + index * stride_ + offset;
    values.insert(values.end(), vertex, vertex + width);
  }
  return values;
}

}  // namespace orvanel
