#include "import/fbx/fbx_vertex_join.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "platform/memory/huge_page_advice.h"

namespace orvanel {

namespace {

std::size_t tableSizeFor(std::size_t vertices) {
  // At most half full, so probe runs stay short.
  return std::bit_ceil(std::max<std::size_t>(16, vertices * 2));
}

}  // namespace

FbxVertexJoin::FbxVertexJoin(std::vector<std::size_t> widths, std::size_t expectedVertices)
    : widths_(std::move(widths)),
      stride_(std::accumulate(widths_.begin(), widths_.end(), std::size_t{0})),
      columns_(widths_.size()),
      expectedVertices_(expectedVertices) {
  for (std::size_t attribute = 0; attribute < widths_.size(); ++attribute) {
    memory::reserveLarge(columns_[attribute], expectedVertices * widths_[attribute]);
  }
}

std::uint64_t FbxVertexJoin::hash(std::span<const float> vertex) {
  std::uint64_t h = 0x9e3779b97f4a7c15ull;
  for (const float value : vertex) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    h = (h ^ bits) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  return h;
}

bool FbxVertexJoin::equals(std::size_t index, std::span<const float> vertex) const {
  const float* next = vertex.data();
  for (std::size_t attribute = 0; attribute < widths_.size(); ++attribute) {
    const std::size_t width = widths_[attribute];
    // Bit patterns are compared: -0 and 0 stay apart and a NaN equals itself. A vertex is a
    // few floats, too short for a memcmp call to pay.
    const float* stored = columns_[attribute].data() + index * width;
    for (std::size_t i = 0; i < width; ++i) {
      if (std::bit_cast<std::uint32_t>(stored[i]) != std::bit_cast<std::uint32_t>(next[i])) {
        return false;
      }
    }
    next += width;
  }
  return true;
}

std::uint32_t FbxVertexJoin::add(std::span<const float> vertex) {
  if (table_.empty()) {
    memory::assignLarge(table_, tableSizeFor(expectedVertices_), std::uint32_t{0});
    mask_ = table_.size() - 1;
  }
  std::size_t slot = hash(vertex) & mask_;
  while (table_[slot] != 0) {
    const std::size_t index = table_[slot] - 1;
    if (equals(index, vertex)) {
      return static_cast<std::uint32_t>(index);
    }
    slot = (slot + 1) & mask_;
  }
  const std::uint32_t index = store(vertex);
  table_[slot] = index + 1;
  if (count_ * 2 > table_.size()) {
    grow();
  }
  return index;
}

std::uint32_t FbxVertexJoin::append(std::span<const float> vertex) {
  return store(vertex);
}

std::uint32_t FbxVertexJoin::store(std::span<const float> vertex) {
  const std::size_t index = count_;
  if (index >= 0xffffffffu) {
    throw std::length_error("too many vertices for 32-bit indices");
  }
  const float* next = vertex.data();
  for (std::size_t attribute = 0; attribute < widths_.size(); ++attribute) {
    memory::reserveGrowing(columns_[attribute], widths_[attribute]);
    for (std::size_t i = 0; i < widths_[attribute]; ++i) {
      columns_[attribute].push_back(*next++);
    }
  }
  ++count_;
  return static_cast<std::uint32_t>(index);
}

void FbxVertexJoin::grow() {
  memory::assignLarge(table_, table_.size() * 2, std::uint32_t{0});
  mask_ = table_.size() - 1;
  std::vector<float> vertex(stride_);
  for (std::size_t index = 0; index < count_; ++index) {
    float* next = vertex.data();
    for (std::size_t attribute = 0; attribute < widths_.size(); ++attribute) {
      const std::size_t width = widths_[attribute];
      std::copy_n(columns_[attribute].data() + index * width, width, next);
      next += width;
    }
    std::size_t slot = hash(vertex) & mask_;
    while (table_[slot] != 0) {
      slot = (slot + 1) & mask_;
    }
    table_[slot] = static_cast<std::uint32_t>(index + 1);
  }
}

std::vector<float> FbxVertexJoin::takeColumn(std::size_t attribute) {
  return std::move(columns_.at(attribute));
}

}  // namespace orvanel
