#pragma once

#include <cstdint>

#include "parts/part_presentation_state.h"
#include "parts/scene_part_runtime.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// Whether a scene node is a part: it carries a non-empty "OrvanelSourceNodeID" text and is not
/// flagged "OrvanelIsSyntheticPrimitive".
bool isPartNode(const sg::Node& node);

/// Builds the part runtime of the model instance under `root` from the loaders' node metadata
/// (the root itself is never a part) and sanitises `restoredState` against the paths found.
/// Changes nothing in the scene.
ScenePartRuntime buildScenePartRuntime(const sg::Node& root,
                                       const PartPresentationState& restoredState);

/// How many selections of `restored` the sanitising dropped: the hidden paths lost, plus one
/// for a lost or changed selection and one for a lost or changed isolation; never below 0.
std::int64_t discardedPartStateCount(const PartPresentationState& restored,
                                     const PartPresentationState& sanitized);

/// Sets the hidden flag of every part node of the runtime: hidden when a hidden path is a prefix
/// of its path, when another part is isolated and the node is neither above nor below it, or
/// when it was hidden as authored; visible otherwise.
void applyPartVisibility(const ScenePartRuntime& runtime);

}  // namespace orvanel
