#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "import/common/scene_file_load.h"
#include "platform/memory/work_budget.h"

namespace orvanel::import::obj {

/// Reads an OBJ file of the common kind straight into a scene, in one pass through the file
/// (its text parsed a block at a time, what each block holds applied in file order),
/// giving exactly the scene the general importer road gives for it (Assimp with triangulation,
/// flipped texture coordinates, normals generated where none usable are stated and the
/// bit-exact vertex join, no material libraries read): a node per object or group in the
/// importer's order and naming, a mesh per material switch (a mesh of points and faces split
/// into one of points and one of triangles), quadrilaterals fanned from the corner Assimp picks,
/// and the importer's default materials by name (the OBJ material-library road applies the
/// libraries afterwards).
///
/// The kind read here: vertices of three numbers, perhaps with a colour ("v x y z r g b" within
/// 0 ... 1), normals, texture coordinates of two or three numbers, triangles and quadrilaterals
/// whose corners name a position and perhaps a normal and either all or none of them a texture
/// coordinate, points ("p" and positions), objects, groups of one name, material switches,
/// comments and smoothing groups, and lines continued by a backslash at their end (read as the
/// one line they make without the backslash and the line break). Faces whose corners lack a
/// usable normal get the normals the general importer generates (see objImporterSmoothNormals)
/// in a mesh whose vertices are made at the end of the file; a mesh whose first face has usable
/// normals everywhere has its vertices made as it is read, and goes to the general importer if a
/// later face of it lacks them, or if it has points as well as a quadrilateral fanned from a
/// corner other than its first. Once one vertex has a colour, every vertex does: white
/// and opaque where the file gives none (where the general importer would give the colours to
/// other vertices). A last line without a line break is read like any other. Vertices without
/// any face or point (a point cloud, as scanners write them, which the general importer refuses)
/// give one node of points drawn as a PLY point cloud is, with the normals when there is one per
/// vertex and the vertex colours. Nothing comes back (and nothing is thrown) when the file cannot
/// be opened or uses anything else — polygons of more corners, lines, curves, an index that
/// addresses nothing yet, a backslash anywhere but at the end of a line, no vertices at all — so
/// that the caller reads it with the general importer as before. Objects (nodes), meshes
/// (elements) and triangles are charged to `budget` as they are read; past a limit
/// memory::WorkBudgetError ends the read.
std::optional<import::SceneFileLoad> tryLoadObjScene(const std::filesystem::path& file,
                                                     memory::WorkBudget& budget);
/// As above, with the file's text parsed in blocks of about `blockBytes` bytes (1 MiB by
/// default); the result is the same for every block size.
std::optional<import::SceneFileLoad> tryLoadObjScene(const std::filesystem::path& file,
                                                     memory::WorkBudget& budget,
                                                     std::size_t blockBytes);

}  // namespace orvanel::import::obj
