#pragma once

#include <string>

#include "import/usd/stage/asset_resolver.h"
#include "import/usd/stage/stage.h"
#include "platform/memory/work_budget.h"

namespace orvanel::import::usd {

/// Composes the stage of the root layer at `rootIdentifier`: its sublayers (with their time
/// offsets), references and payloads (external layers through the resolver, and internal ones),
/// variant sets with their selections, inherits and specializes, in USD's strength order (local
/// opinions, inherits, variants, references, payloads, specializes). A variant set's selection
/// is the strongest opinion about it among all the sites that compose the prim (those of
/// referenced and payload layers at any depth, and those inside chosen variants, included).
/// Paths authored in an arc's layer stack are mapped into the stage one arc at a time, so paths
/// beside a class in a referenced layer reach the referencing prim's namespace; an inherit or
/// specialize below a reference (external or internal), payload or variant also reaches the
/// opinions of the node holding that arc at the class path mapped into its namespace, and so on
/// up to the root layer stack, ahead of what the arc brings. Instanceable prims are
/// composed like any other. Arcs that form a cycle, go deeper than a fixed limit, or name files
/// that cannot be resolved or read are skipped; the last are listed in the stage's
/// `unavailableLayers`. Every node of every prim's composition graph is charged to `budget`
/// before its opinions and arcs are read (memory::WorkBudgetError past its limit); the process's
/// cancellation is checked at each. Throws orvanel::Error with the reason when the root layer
/// cannot be read or the stage has more prims than a stage may hold.
Stage composeStage(AssetResolver& resolver, memory::WorkBudget& budget,
                   const std::string& rootIdentifier);

}  // namespace orvanel::import::usd
