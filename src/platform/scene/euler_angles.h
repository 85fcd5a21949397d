#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace orvanel::sg {

// The one Euler-angle convention of the program. Angles are (x pitch, y yaw, z roll) in radians
// and mean the rotation R = Rx(x) · Ry(y) · Rz(z) applied to column vectors, that is the
// quaternion qx ⊗ qy ⊗ qz. Camera presets, camera states, node Euler views, the key light and
// model transforms all go through these two functions.

/// The unit quaternion of the Euler angles.
glm::dquat quaternionFromEulerAngles(const glm::dvec3& angles);

/// The Euler angles of a rotation, decomposed in the same order: y in [−π/2, π/2], x and z in
/// [−π, π]. At y = ±π/2 (gimbal lock) z is 0 and x carries the whole remaining turn. The
/// quaternion need not be normalised; a zero quaternion gives (0, 0, 0).
glm::dvec3 eulerAnglesFromQuaternion(const glm::dquat& q);

}  // namespace orvanel::sg
