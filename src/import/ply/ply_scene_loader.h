#pragma once

#include <filesystem>

#include "import/common/scene_file_load.h"

namespace orvanel::import::ply {

/// Reads an ASCII or binary (little- or big-endian) PLY file into a scene of one unnamed node.
/// Of the vertex element it takes positions (x, y, z), normals (nx, ny, nz), colours (red,
/// green, blue, alpha; integer types scaled to 0 … 1) and texture coordinates (u/s, v/t; v
/// flipped so that 0 is the image's top row), in any order and of any type; of the face element
/// the vertex-index list, with polygons cut into triangles. The file's own vertices and indexing
/// are kept; other elements and properties are skipped. Without normals in the file each
/// vertex gets the normal of the last triangle that uses it, averaged over vertices at the same
/// position. Vertices without any face record are a point cloud: one point element of every
/// vertex, drawn with the point-cloud size. A file without vertices (or without their x, y and
/// z), or whose faces all have fewer than three corners, gives a scene whose root has no
/// children.
/// The file is read once, front to back, straight into the geometry's arrays; the node, its
/// element and its triangles (or points) are charged to `options.budget` before the geometry is
/// made. Throws `PlyLoadError` when the file cannot be opened, its header is broken or never
/// ends, a count exceeds the bytes present, or an index addresses no vertex;
/// memory::WorkBudgetError past a budget limit.
orvanel::import::SceneFileLoad loadPlyScene(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options);

}  // namespace orvanel::import::ply
