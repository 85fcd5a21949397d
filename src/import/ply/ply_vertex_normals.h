#pragma once

#include <cstdint>
#include <vector>

namespace orvanel::import::ply::detail {

/// Normals for a PLY mesh that brings none: every vertex takes the normal of the last triangle
/// that uses it, then vertices at the same position share the normalised sum of their normals.
/// Vertices no triangle uses get (0, 0, 0). Three floats per vertex.
std::vector<float> plyVertexNormals(const std::vector<float>& positions,
                                    const std::vector<std::uint32_t>& triangles);

}  // namespace orvanel::import::ply::detail
