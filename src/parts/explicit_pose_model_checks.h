#pragma once

#include <span>
#include <vector>

#include "parts/addressable_logical_part.h"
#include "parts/posable_model_instance.h"

namespace orvanel {

/// The one loaded model instance. Throws ExplicitPoseRuntimeError (missingModel,
/// multipleModels).
const PosableModelInstance& soleModelInstanceForExplicitPoses(
    std::span<const PosableModelInstance> instances);

/// Every part of the instance in pre-order whose node exists and is not flagged
/// non-addressable (cameras and lights).
std::vector<AddressableLogicalPart> addressableLogicalParts(const ScenePartRuntime& parts);

/// True when the model has skeletons, bones or animations, or a skinner, morpher or animation
/// key anywhere below its root: then no part may be posed.
bool modelHasAnimationOrDeformation(const PosableModelInstance& instance);

}  // namespace orvanel
