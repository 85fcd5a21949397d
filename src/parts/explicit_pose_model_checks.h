#pragma once

#include <vector>

#include "parts/addressable_logical_part.h"
#include "scene/scene_model_entry.h"

namespace orvanel {

class SceneController;

/// The one loaded model instance. Throws ExplicitPoseRuntimeError (missingModel,
/// multipleModels).
const SceneModelEntry& soleModelEntryForExplicitPoses(const SceneController& controller);

/// Every part of the instance in pre-order whose node exists and is not flagged
/// non-addressable (cameras and lights).
std::vector<AddressableLogicalPart> addressableLogicalParts(const SceneModelEntry& entry);

/// True when the model has skeletons, bones or animations, or a skinner, morpher or animation
/// key anywhere below its root: then no part may be posed.
bool modelHasAnimationOrDeformation(const SceneModelEntry& entry);

}  // namespace orvanel
