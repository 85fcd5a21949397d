#pragma once

#include <span>

#include "parts/explicit_model_pose.h"
#include "parts/explicit_pose_runtime.h"
#include "parts/posable_model_instance.h"
#include "types/model_format.h"

namespace orvanel {

/// Checks that the loaded model can be posed, resolves every selector of every pose to exactly
/// one addressable part and records the base transform of every node any pose turns. Changes
/// nothing in the scene. Throws ExplicitPoseRuntimeError, ExplicitPoseDocumentError or
/// ModelPoseContractError, the first failing check in order: format, pose checks, model,
/// animation, whole-model safety, resolution.
ExplicitPoseRuntime makeExplicitPoseRuntime(std::span<const PosableModelInstance> instances,
                                            std::span<const ExplicitModelPose> poses,
                                            ModelFormat format);

}  // namespace orvanel
