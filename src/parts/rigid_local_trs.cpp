#include "parts/rigid_local_trs.h"

namespace orvanel {

glm::mat4 RigidLocalTRS::matrix(const std::optional<glm::quat>& replacement) const {
  const glm::quat q = replacement.value_or(orientation);
  const float x = q.x;
  const float y = q.y;
  const float z = q.z;
  const float w = q.w;
  // Rotation matrix of a unit quaternion, written out term by term so the single-precision
  // result is the same on every compiler.
  const glm::vec3 r0(w * w + x * x - y * y - z * z, 2.0f * (x * y + z * w), 2.0f * (x * z - y * w));
  const glm::vec3 r1(2.0f * (x * y - z * w), w * w - x * x + y * y - z * z, 2.0f * (y * z + x * w));
  const glm::vec3 r2(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), w * w - x * x - y * y + z * z);
  glm::mat4 result(1.0f);
  result[0] = glm::vec4(r0 * scale.x, 0.0f);
  result[1] = glm::vec4(r1 * scale.y, 0.0f);
  result[2] = glm::vec4(r2 * scale.z, 0.0f);
  result[3] = glm::vec4(translation, 1.0f);
  return result;
}

}  // namespace orvanel
