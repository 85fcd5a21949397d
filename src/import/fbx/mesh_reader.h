#pragma once

#include "import/fbx/document_record.h"
#include "import/fbx/scene_mesh.h"
#include "platform/memory/work_budget.h"

#include <string>
#include <vector>

namespace orvanel::import::fbx::detail {

/// Reads a Geometry record of class Mesh: control points, polygons and every layer element in
/// each mapping and reference mode, resolved to per-corner indices. Out-of-range indices are
/// clamped to the last value; inconsistent layers are dropped with a warning. The triangles of
/// the polygons are charged to `budget` (when given) before any layer is read.
Mesh readMesh(const Record& geometry, std::vector<std::string>& warnings,
              memory::WorkBudget* budget = nullptr);

}  // namespace orvanel::import::fbx::detail
