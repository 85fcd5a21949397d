#pragma once

#include <memory>

#include "import/common/content_warning_tally.h"
#include "import/usd/schema/material_conversion.h"
#include "import/usd/stage/stage.h"
#include "platform/memory/work_budget.h"
#include "platform/scene/scene.h"

namespace orvanel::import::usd {

/// Builds the scene graph of a composed stage: one node per defined, active prim (named after
/// it, with its xformOps as local transform; "!resetXformStack!" honoured), hidden when
/// invisible, or when it draws something itself and its purpose (authored, else that of its
/// nearest ancestor authoring one) is neither default nor render; meshes, points, curves and
/// implicit shapes with their bound materials (MaterialBindingResolver: direct and collection
/// bindings; GeomSubsets included; display colour where none is bound or the bound one is of
/// MDL shaders alone), point instancers, cameras and lights. Materials, shaders and skeleton
/// prims make no nodes. The stage's authored upAxis becomes the scene's up axis. Into `leftOut`
/// go the prim types not drawn ("usd.prim-unsupported"), the purposes that are no purpose
/// token ("usd.purpose-invalid"), the draw modes drawn as full geometry
/// ("usd.draw-mode-unsupported"), the MDL materials ("usd.material-unsupported"), the meshes
/// and curves whose topology does not fit their points ("usd.geometry-invalid") and the meshes
/// whose authored subdivisionScheme asks for a subdivision surface, drawn unrefined
/// ("usd.subdivision-unsupported"). Nodes, geometry elements, triangles and instances are
/// charged to `budget` as they are made (memory::WorkBudgetError past a limit); a prototype left
/// out because instancers nest too deep adds a sentence to `notices`.
std::shared_ptr<sg::Scene> convertStage(const Stage& stage, MaterialConverter& materials,
                                        memory::WorkBudget& budget,
                                        orvanel::import::ContentWarningTally& leftOut,
                                        std::vector<std::string>& notices);

}  // namespace orvanel::import::usd
