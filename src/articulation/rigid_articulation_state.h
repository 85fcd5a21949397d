#pragma once

#include <optional>

#include <glm/mat4x4.hpp>

#include "articulation/rigid_articulation_binding.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel {

/// The rigid articulation of one loaded model instance, kept with its model entry: the
/// descriptor examined at load (with the issues found), the binding when it resolved and
/// verified, whether inferring a hinge is blocked, and the pivot's local matrix as it was when
/// the binding was made. Angles are applied relative to that matrix, and angle 0 writes it back
/// bit for bit.
struct RigidArticulationState {
  std::optional<RigidArticulationDescriptor> descriptor;
  std::optional<RigidArticulationBinding> binding;
  bool blocksInference = false;
  std::optional<glm::dmat4> pivotBaseTransform;
};

}  // namespace orvanel
