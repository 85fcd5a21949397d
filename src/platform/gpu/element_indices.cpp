#include "platform/gpu/element_indices.h"

namespace orvanel::gpu::detail {

std::vector<std::uint32_t> triangulatePolygons(std::span<const std::uint32_t> indices,
                                               std::span<const std::uint32_t> counts) {
  std::vector<std::uint32_t> triangles;
  std::size_t start = 0;
  for (const std::uint32_t count : counts) {
    if (count < 3 || count > indices.size() - start) {
      break;
    }
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
      triangles.push_back(indices[start]);
      triangles.push_back(indices[start + i]);
      triangles.push_back(indices[start + i + 1]);
    }
    start += count;
  }
  return triangles;
}

}  // namespace orvanel::gpu::detail
