#pragma once

#include "import/fbx/object_graph.h"
#include "import/fbx/scene_animation.h"

namespace orvanel::import::fbx::detail {

/// FBX time units per second.
inline constexpr double kTicksPerSecond = 46186158000.0;

/// Reads an AnimationCurve record: key times, values, interpolation and slopes.
AnimCurve readAnimCurve(const Object& object);

/// The value of a curve at `time` seconds: constant before the first and after the last key.
double evaluateCurve(const AnimCurve& curve, double time);

}  // namespace orvanel::import::fbx::detail
