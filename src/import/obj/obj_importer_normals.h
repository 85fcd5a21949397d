#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <assimp/vector3.h>

namespace orvanel::import::obj::detail {

/// Normals made for the vertices of a mesh, and whether they were smoothed.
struct SmoothNormals {
  std::vector<aiVector3D> normals;
  /// False when each vertex kept the normal of its own triangle (see objImporterSmoothNormals).
  bool smoothed = true;
};

/// The normals Assimp's normal generation gives the vertices `vertices` of a mesh of the
/// triangles `triangles` (three vertex numbers each, every vertex a corner of some triangle; or
/// empty when the vertices form triangles in order, three by three), as the general importer
/// road runs it for a mesh without usable normals: each vertex first takes the unit normal of
/// the last triangle it is a corner of, and then the normalised sum of those normals over the
/// vertices within a small distance of its position (a ten-thousandth of the mesh's diagonal)
/// whose normals lie within the crease angle of its own (assimp::detail::kCreaseAngleDegrees).
/// The vertices near a position are those Assimp's spatial sort finds, in its order, so that
/// the sums match bit for bit; they are found through a grid of cells instead of its scan, each
/// distinct position is looked up once, and each distinct normal at it summed once. The work is
/// counted before it is done: past a fixed amount and an amount per vertex (a great many
/// vertices near one another, as only hostile files have), or when positions lie too far out
/// to be placed on the grid, each vertex keeps the normal of its triangle (`smoothed` false).
/// Checks for cancellation as it goes.
SmoothNormals objImporterSmoothNormals(std::span<const aiVector3D> vertices,
                                       std::span<const std::uint32_t> triangles);

}  // namespace orvanel::import::obj::detail
