#pragma once

#include "import/scn/detail/expansion_budget.h"
#include "import/scn/detail/keyed_archive.h"
#include "import/scn/detail/scene_records.h"

namespace orvanel::import::scn::detail {

/// Decodes the scene a keyed archive holds into typed records: the node tree from the scene's
/// root node (walked with an explicit stack; a node that is its own ancestor is an error),
/// geometries (primitive shapes by class, meshes by their sources and elements), materials,
/// lights, cameras, skinners, morphers, animation lengths, reference nodes and the up axis.
/// Shared geometries and materials are decoded once. Keys a reader does not know are ignored;
/// values of the wrong kind count as absent. Everything decoded is charged to `budget`. Throws
/// ArchiveProblem when the archive holds no scene or its scene is damaged.
SceneRecords decodeSceneArchive(const KeyedArchive& archive, ExpansionBudget& budget);

}  // namespace orvanel::import::scn::detail
