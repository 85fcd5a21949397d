/*
 * Joins equal vertices of one geometry. add hashes a vertex's floats, and the join table either
 * finds an index whose stored floats match bit for bit or hands out the next index; store then
 * appends the floats column by column. Each index is therefore the row of that vertex in every
 * column, and takeColumn later hands those columns out.
 */
#include "import/fbx/fbx_vertex_join.h"

#include <bit>

#include "platform/memory/huge_page_advice.h"

namespace orvanel::import::fbx {

FbxVertexJoin::FbxVertexJoin(std::vector<std::size_t> widths, std::size_t expectedVertices,
                             std::uint64_t mostVertices)
    : widths_(std::move(widths)), columns_(widths_.size()), table_(expectedVertices, mostVertices) {
  for (std::size_t attribute = 0; attribute < widths_.size(); ++attribute) {
    // Presizes each column to its share: widths {3, 3, 2} with 1000 expected vertices reserve
    // 3000, 3000 and 2000 floats.
    memory::reserveLarge(columns_[attribute], expectedVertices * widths_[attribute]);
  }
}

// Lets the table compute a stored vertex's hash from its columns; the floats are fed in the same
// order as in the span that add hashes in one piece.
std::uint64_t FbxVertexJoin::hashOf(std::uint32_t index) const {
  // The floats in the order of a vertex being looked up: attribute after attribute.
  orvanel::import::detail::VertexBitsHash hash;
  for (std::size_t attribute = 0; attribute < widths_.size(); ++attribute) {
    const std::size_t width = widths_[attribute];
    hash.add(columns_[attribute].data() + std::size_t{index} * width, width);
  }
  return hash.value();
}

bool FbxVertexJoin::equals(std::uint32_t index, std::span<const float> vertex) const {
  const float* next = vertex.data();
  for (std::size_t attribute = 0; attribute < widths_.size(); ++attribute) {
    const std::size_t width = widths_[attribute];
    // Bit patterns are compared: -0 and 0 stay apart and a NaN equals itself. A vertex is a
    // few floats, too short for a memcmp call to pay.
    const float* stored = columns_[attribute].data() + std::size_t{index} * width;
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
  orvanel::import::detail::VertexBitsHash hash;
  hash.add(vertex.data(), vertex.size());
  const import::detail::VertexJoinTable::Found found = table_.findOrAdd(
      hash.value(), [&](std::uint32_t index) { return equals(index, vertex); },
      [this](std::uint32_t index) { return hashOf(index); });
  // Floats are stored only for a new index, which keeps column row n equal to table index n.
  if (found.added) {
    store(vertex);
  }
  return found.vertex;
}

std::uint32_t FbxVertexJoin::append(std::span<const float> vertex) {
  const std::uint32_t index = table_.addWithoutJoin();
  store(vertex);
  return index;
}

void FbxVertexJoin::store(std::span<const float> vertex) {
  const float* next = vertex.data();
  for (std::size_t attribute = 0; attribute < widths_.size(); ++attribute) {
    memory::reserveGrowing(columns_[attribute], widths_[attribute]);
    for (std::size_t i = 0; i < widths_[attribute]; ++i) {
      // Reads the span straight through, so the span must hold the sum of all widths in floats.
      columns_[attribute].push_back(*next++);
    }
  }
}

std::vector<float> FbxVertexJoin::takeColumn(std::size_t attribute) {
  return std::move(columns_.at(attribute));
}

}  // namespace orvanel::import::fbx
