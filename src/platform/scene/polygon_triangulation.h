#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <glm/glm.hpp>

namespace orvanel::sg {

/// Splits one polygon into triangles, writing three corner numbers (0 to corners − 1) per
/// triangle into `out`, which has room for 3 × (corners − 2) entries. Triangles keep the
/// polygon's winding. Quads are split along the diagonal that keeps both halves facing the
/// quad's way; larger concave polygons are split by ear clipping in the polygon's plane (very
/// large or degenerate ones as fans). Returns the number of triangles: 0 for polygons with fewer
/// than three corners or when `out` is too small.
std::size_t triangulatePolygon(std::span<const glm::dvec3> corners, std::span<std::uint32_t> out);

/// The polygon's normal by Newell's method: its length is twice the polygon's area; zero for a
/// degenerate polygon.
glm::dvec3 polygonNormal(std::span<const glm::dvec3> corners);

/// Writes the fan (0, i, i + 1) for a polygon of `cornerCount` corners; returns its triangle
/// count (0 below three corners or when `out` is too small).
std::size_t triangulateFan(std::size_t cornerCount, std::span<std::uint32_t> out);

}  // namespace orvanel::sg
