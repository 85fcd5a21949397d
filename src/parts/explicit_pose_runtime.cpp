#include "parts/explicit_pose_runtime.h"

#include <cmath>
#include <numbers>

#include "parts/explicit_pose_runtime_error.h"
#include "platform/scene/node.h"
#include "platform/text/canonical_text.h"

namespace orvanel {

namespace {

// a ⊗ b with (x, y, z, w) quaternions, in single precision.
glm::quat hamilton(const glm::quat& a, const glm::quat& b) {
  const float w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  const float x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  const float y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  const float z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  return glm::quat(w, x, y, z);
}

double reducedDegrees(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) {
    r += 360.0;
  }
  return r == 0 ? 0.0 : r;
}

// True when every present angle is a whole number of turns: the node then keeps its recorded
// transform untouched.
bool isWholeTurns(const LocalRotationDegrees& degrees) {
  for (const std::optional<double>& angle : {degrees.x, degrees.y, degrees.z}) {
    if (angle && reducedDegrees(*angle) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

glm::quat ExplicitPoseRuntime::localXYZDelta(const LocalRotationDegrees& degrees) {
  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  const std::optional<double> angles[3] = {degrees.x, degrees.y, degrees.z};
  for (int axis = 0; axis < 3; ++axis) {
    const double a = angles[axis] ? reducedDegrees(*angles[axis]) : 0.0;
    const float h = static_cast<float>(a * std::numbers::pi / 180.0) * 0.5f;
    const float s = std::sin(h);
    glm::quat delta(std::cos(h), 0.0f, 0.0f, 0.0f);
    if (axis == 0)
      delta.x = s;
    if (axis == 1)
      delta.y = s;
    if (axis == 2)
      delta.z = s;
    q = hamilton(q, delta);
  }
  const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (squared == 0.0f) {
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  }
  const float length = std::sqrt(squared);
  return glm::quat(q.w / length, q.x / length, q.y / length, q.z / length);
}

void ExplicitPoseRuntime::restoreBaseTransforms() const {
  for (const BaseNodeState& state : baseStates_) {
    state.node->setTransform(state.exactTransform);
  }
}

void ExplicitPoseRuntime::apply(std::int64_t poseIndex) const {
  if (poseIndex < 0 || poseIndex >= static_cast<std::int64_t>(resolvedPoses_.size())) {
    throw ExplicitPoseRuntimeError::invalidPoseIndex(poseIndex);
  }
  restoreBaseTransforms();
  for (const ResolvedRotation& resolved : resolvedPoses_[static_cast<std::size_t>(poseIndex)]) {
    const BaseNodeState& base = baseStates_[resolved.baseStateIndex];
    if (isWholeTurns(resolved.rotation.localDegrees)) {
      base.node->setTransform(base.exactTransform);
      continue;
    }
    const glm::quat turned =
        hamilton(base.decomposition.orientation, localXYZDelta(resolved.rotation.localDegrees));
    base.node->setFloatTransform(base.decomposition.matrix(turned));
  }
}

const AddressableLogicalPart& resolvePart(const ModelPartSelector& selector,
                                          const std::vector<AddressableLogicalPart>& parts) {
  std::vector<const AddressableLogicalPart*> candidates;
  for (const AddressableLogicalPart& part : parts) {
    const ModelPartDescriptor& descriptor = *part.descriptor;
    bool matches = false;
    switch (selector.kind()) {
      case ModelPartSelector::Kind::name:
        matches = text::canonicallyEqual(descriptor.name, selector.nameValue());
        break;
      case ModelPartSelector::Kind::id:
        matches = descriptor.sourceID == selector.idValue();
        break;
      case ModelPartSelector::Kind::path: {
        // Compared from the addressed node upwards; the lengths must agree first.
        const auto& ids = selector.pathValue();
        matches = descriptor.path.size() == ids.size();
        ModelNodePath remaining = descriptor.path;
        for (std::size_t i = ids.size(); matches && i-- > 0;) {
          matches = remaining.last().sourceID() == ids[i];
          remaining = remaining.parent();
        }
        break;
      }
    }
    if (matches) {
      candidates.push_back(&part);
    }
  }
  if (candidates.size() >= 2) {
    std::vector<AddressableLogicalPart> matched;
    for (const AddressableLogicalPart* candidate : candidates) {
      matched.push_back(*candidate);
    }
    const std::vector<std::string> paths = canonicalPaths(matched);
    switch (selector.kind()) {
      case ModelPartSelector::Kind::name:
        throw ExplicitPoseRuntimeError::ambiguousName(selector.nameValue(), paths);
      case ModelPartSelector::Kind::id:
        throw ExplicitPoseRuntimeError::ambiguousSourceID(selector.idValue().rawValue(), paths);
      case ModelPartSelector::Kind::path:
        throw ExplicitPoseRuntimeError::ambiguousSourceID(selector.canonicalString(), paths);
    }
  }
  if (candidates.empty()) {
    throw ExplicitPoseRuntimeError::partNotFound(selector.canonicalString());
  }
  return *candidates.front();
}

}  // namespace orvanel
