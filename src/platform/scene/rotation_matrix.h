#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace orvanel::sg::detail {

/// Translation, rotation and scale of an affine matrix. Only the x scale can be negative (a
/// mirror is put on x); shear and a projective row are dropped.
struct TransformParts {
  glm::dvec3 translation{0.0};
  glm::dquat orientation{1.0, 0.0, 0.0, 0.0};
  glm::dvec3 scale{1.0};
};

TransformParts decomposeTransform(const glm::dmat4& matrix);

/// translation · rotation · scale.
glm::dmat4 composeTransform(const glm::dvec3& translation, const glm::dquat& orientation,
                            const glm::dvec3& scale);

/// The quaternion divided by its length; the identity when that length is 0 or not finite.
glm::dquat normalizedOrIdentity(const glm::dquat& q);

/// Unit quaternion of the rotation whose columns are the (nearly orthogonal) basis vectors;
/// columns are normalised first.
glm::dquat quaternionFromBasis(const glm::dmat3& basis);

/// The orthonormal basis (columns right, up, back) whose back axis is along `back` and whose up
/// axis is as close as possible to `up`; nothing when either is zero, not finite or the two are
/// parallel.
std::optional<glm::dmat3> basisFromBackAndUp(const glm::dvec3& back, const glm::dvec3& up);

/// The rotation (columns right, up, back) of an object at `position` whose −Z looks at `target`
/// with +Y as close as possible to `up`; when `up` is zero or parallel to the line of sight, the
/// world axis least aligned with it (ties to X, then Y). Nothing when the points coincide or an
/// input is not finite.
std::optional<glm::dmat3> lookRotation(const glm::dvec3& position, const glm::dvec3& target,
                                       const glm::dvec3& up);

}  // namespace orvanel::sg::detail
