#pragma once

#include <optional>
#include <string>

#include "parts/scene_part_runtime.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// True when `node` exists and its local transform is neutral within 0.0005 in single
/// precision: position length, the length of (scale - 1), and the rotation angle
/// 2·atan2(|xyz|, w) of its orientation as stored (so (0, 0, 0, -1) is not neutral). A value
/// that is not a number is not neutral.
bool isNeutralTransform(const sg::Node* node);

/// Looks for one hinge by the naming rule: exactly one top-level part whose name ends in "Root"
/// with a neutral node; exactly one child of it whose name ends in "Pivot", without geometry of
/// its own and whose node hangs directly under the root's node; the root's other children that
/// contain geometry as fixed parts and the pivot's children that contain geometry as moving
/// parts (both needed). The descriptor has axis y, no pivot part, evidence
/// `structuralInference` and no issues. Reads the runtime and nodes only.
std::optional<RigidArticulationDescriptor> inferredRigidArticulationDescriptor(
    const std::string& modelSHA256, const ScenePartRuntime& runtime);

}  // namespace orvanel
