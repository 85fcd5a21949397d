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
/// flipped texture coordinates and the bit-exact vertex join, no material libraries read): a
/// node per object or group in the importer's order and naming, a mesh per material switch,
/// quadrilaterals fanned from the corner Assimp picks, and the importer's default materials by
/// name (the OBJ material-library road applies the libraries afterwards).
///
/// The kind read here: vertices of three numbers, normals, texture coordinates of two or three
/// numbers, triangles and quadrilaterals whose every corner has a usable normal and either all
/// or none of them a texture coordinate, objects, groups of one name, material switches,
/// comments and smoothing groups, and lines continued by a backslash at their end (read as the
/// one line they make without the backslash and the line break). Vertices without any face (a point
/// cloud, as scanners write them, which the general importer refuses) give one node of points drawn
/// as a PLY point cloud is, with the normals when there is one per vertex and vertex colours ("v x
/// y z r g b") when every vertex has one within 0 ... 1. Nothing comes back (and nothing is thrown)
/// when the file cannot be opened or uses anything else — faces without normals, polygons of more
/// corners, lines, points, curves, vertex colours with faces, an index that addresses nothing yet,
/// a backslash anywhere but at the end of a line, no vertices at all — so that the caller reads it
/// with the general importer as before. Objects (nodes), meshes (elements) and triangles are
/// charged to `budget` as they are read; past a limit memory::WorkBudgetError ends the read.
std::optional<import::SceneFileLoad> tryLoadObjScene(const std::filesystem::path& file,
                                                     memory::WorkBudget& budget);
/// As above, with the file's text parsed in blocks of about `blockBytes` bytes (1 MiB by
/// default); the result is the same for every block size.
std::optional<import::SceneFileLoad> tryLoadObjScene(const std::filesystem::path& file,
                                                     memory::WorkBudget& budget,
                                                     std::size_t blockBytes);

}  // namespace orvanel::import::obj
