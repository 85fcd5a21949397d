#pragma once

#include "import/fbx/document_record.h"
#include "import/fbx/scene_mesh.h"

#include <string>
#include <vector>

namespace orvanel::fbx::detail {

/// Reads a Geometry record of class Mesh: control points, polygons and every layer element in
/// each mapping and reference mode, resolved to per-corner indices. Out-of-range indices are
/// clamped to the last value; inconsistent layers are dropped with a warning.
Mesh readMesh(const Record& geometry, std::vector<std::string>& warnings);

}  // namespace orvanel::fbx::detail
