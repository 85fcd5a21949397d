#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "articulation/rigid_articulation_binding.h"
#include "articulation/rigid_articulation_state.h"
#include "parts/scene_part_runtime.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// What resolution gives: the descriptor, normalised and carrying any new issue, and the
/// binding when the descriptor resolved, verified and carries no issue at all.
struct RigidArticulationResolution {
  RigidArticulationDescriptor descriptor;
  std::optional<RigidArticulationBinding> binding;
};

/// Resolves `descriptor` against the part tree of one model instance: the axis must be y
/// (`unsupportedAxis`), the tree must have exactly the described shape (`hierarchyMismatch`),
/// and turning the pivot must move the moving geometry and not the fixed geometry
/// (`verificationFailed`). Failures become issues on the returned descriptor, never errors.
/// Turns the pivot node during verification and restores its local matrix bit for bit.
RigidArticulationResolution resolveRigidArticulation(const RigidArticulationDescriptor& descriptor,
                                                     const std::string& modelID,
                                                     const ScenePartRuntime& runtime);

/// The physical test: a quarter turn of the pivot about its local axis must leave the fixed
/// geometry within 0.0005 and move the moving geometry by more than 1e-5; a full turn must
/// leave both within 0.0005 of where they started. False when the pivot has no node or either
/// side has no geometry. The pivot's local matrix is the same, bit for bit, on return.
bool verifyRigidArticulation(const RigidArticulationBinding& binding,
                             const ScenePartRuntime& runtime);

/// The nodes with geometry at or below the part nodes of `paths` (paths without a node are
/// skipped), each once, in the order met: each part node, then its descendants in pre-order.
std::vector<std::shared_ptr<sg::Node>> geometryNodes(const std::vector<ModelNodePath>& paths,
                                                     const ScenePartRuntime& runtime);

/// The largest element difference between matrices at the same index, taken column by column:
/// the greatest finite float for lists of different lengths, 0 for two empty lists, and NaN
/// when any difference is NaN (so every tolerance comparison fails).
float matrixDelta(const std::vector<glm::mat4>& left, const std::vector<glm::mat4>& right);

/// Turns the bound pivot to `degrees` about the binding's axis relative to the recorded base:
/// orientation = base × (axis·sin(r/2), cos(r/2)) with r = degrees·3.1415925/180 in single
/// precision. 0 degrees writes the base matrix back exactly. Does nothing without a binding, a
/// pivot node or a recorded base. The angle is not wrapped here.
void applyArticulationAngle(float degrees, const RigidArticulationState& state,
                            const ScenePartRuntime& runtime);

}  // namespace orvanel
