#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvanel::gpu::detail {

/// Splits polygons (each `counts[i]` consecutive indices, convex as the formats that carry
/// polygons promise) into triangle fans. Counts below 3 and counts that run past the indices end
/// the list: nothing past them is read.
std::vector<std::uint32_t> triangulatePolygons(std::span<const std::uint32_t> indices,
                                               std::span<const std::uint32_t> counts);

}  // namespace orvanel::gpu::detail
