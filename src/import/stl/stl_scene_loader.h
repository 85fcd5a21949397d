#pragma once

#include <filesystem>

#include "import/common/scene_file_load.h"

namespace orvanel::import::stl {

/// Reads a binary or ASCII STL file into a scene: one node per solid (a binary file is one
/// unnamed solid; an ASCII solid's node and geometry take its name), each with positions, one
/// normal per facet corner and one triangle element drawn with a shared white default material.
/// Facets keep their own three vertices. A facet normal is kept when it is not zero, else the
/// facet's own normal is computed. Solids without facets are left out, so a file without facets
/// gives a scene whose root has no children. The file is read once, front to back, straight into
/// the geometry's arrays; each solid's node, element and triangles are charged to
/// `options.budget` before its geometry is made (a binary file's before its facets are read).
/// Throws `StlLoadError` when the file cannot be opened or its contents are not STL (a count
/// beyond the bytes present, a broken facet, a number that does not read);
/// memory::WorkBudgetError past a budget limit.
orvanel::import::SceneFileLoad loadStlScene(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options);

}  // namespace orvanel::import::stl
