#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "parts/addressable_logical_part.h"
#include "parts/explicit_pose_document.h"
#include "parts/model_part_rotation.h"
#include "parts/rigid_local_trs.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// Puts the loaded model into any one of a document's poses on demand, always starting again
/// from the recorded base transforms, so poses never accumulate.
class ExplicitPoseRuntime {
 public:
  /// A node turned by some pose, with its local transform when the runtime was prepared.
  struct BaseNodeState {
    std::shared_ptr<sg::Node> node;
    /// The single-precision local transform the pose arithmetic starts from.
    glm::mat4 transform{1.0f};
    /// The node's own (double-precision) local transform, put back unchanged on restore so the
    /// node returns to its base bit for bit.
    glm::dmat4 exactTransform{1.0};
    RigidLocalTRS decomposition;
  };

  /// One rotation of a pose, resolved to its node; the selector is the part's canonical path
  /// selector, the degrees are the document's.
  struct ResolvedRotation {
    std::size_t baseStateIndex;
    ModelPartRotation rotation;
  };

  ExplicitPoseRuntime(std::vector<BaseNodeState> baseStates,
                      std::vector<std::vector<ResolvedRotation>> resolvedPoses)
      : baseStates_(std::move(baseStates)), resolvedPoses_(std::move(resolvedPoses)) {}

  /// One entry per distinct rotated node, in the order first met.
  const std::vector<BaseNodeState>& baseStates() const { return baseStates_; }
  /// Per pose in document order, its rotations in document order.
  const std::vector<std::vector<ResolvedRotation>>& resolvedPoses() const { return resolvedPoses_; }

  /// Sets every recorded node to its base transform, then turns the pose's nodes about their own
  /// axes. Throws ExplicitPoseRuntimeError (invalidPoseIndex) before touching any node.
  void apply(std::int64_t poseIndex) const;

  /// Puts every recorded node back to its base transform, in base-state order.
  void restoreBaseTransforms() const;

  /// The rotation of `degrees` about the local x, then y, then z axis (each angle reduced to
  /// [0, 360) first), as a unit quaternion in single precision.
  static glm::quat localXYZDelta(const LocalRotationDegrees& degrees);

 private:
  std::vector<BaseNodeState> baseStates_;
  std::vector<std::vector<ResolvedRotation>> resolvedPoses_;
};

/// The one addressable part a selector names. Throws ExplicitPoseRuntimeError (ambiguousName,
/// ambiguousSourceID, partNotFound).
const AddressableLogicalPart& resolvePart(const ModelPartSelector& selector,
                                          const std::vector<AddressableLogicalPart>& parts);

}  // namespace orvanel
