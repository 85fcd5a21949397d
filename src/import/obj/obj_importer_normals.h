#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <assimp/vector3.h>

namespace orvanel::import::obj::detail {

/// The normals Assimp's normal generation gives the vertices `vertices` of a mesh of the
/// triangles `triangles` (three vertex numbers each, every vertex a corner of some triangle; or
/// empty when the vertices form triangles in order, three by three),
/// as the general importer road runs it for a mesh without usable normals: each vertex first
/// takes the unit normal of the last triangle it is a corner of, and then the normalised sum of
/// those normals over the vertices within a small distance of its position (a ten-thousandth of
/// the mesh's diagonal) whose normals lie within the crease angle of its own
/// (assimp::detail::kCreaseAngleDegrees). Computed with Assimp's own vector type and spatial
/// sort, so that the vertices are found and summed in the same order and the normals match bit
/// for bit. Checks for cancellation as it goes.
std::vector<aiVector3D> objImporterSmoothNormals(std::span<const aiVector3D> vertices,
                                                 std::span<const std::uint32_t> triangles);

}  // namespace orvanel::import::obj::detail
