#include "platform/scene/euler_angles.h"

#include <cmath>

namespace orvanel::sg {

glm::dquat quaternionFromEulerAngles(const glm::dvec3& angles) {
  const double c1 = std::cos(angles.x * 0.5);
  const double s1 = std::sin(angles.x * 0.5);
  const double c2 = std::cos(angles.y * 0.5);
  const double s2 = std::sin(angles.y * 0.5);
  const double c3 = std::cos(angles.z * 0.5);
  const double s3 = std::sin(angles.z * 0.5);
  glm::dquat q;
  q.x = s1 * c2 * c3 + c1 * s2 * s3;
  q.y = c1 * s2 * c3 - s1 * c2 * s3;
  q.z = c1 * c2 * s3 + s1 * s2 * c3;
  q.w = c1 * c2 * c3 - s1 * s2 * s3;
  return q;
}

glm::dvec3 eulerAnglesFromQuaternion(const glm::dquat& q) {
  const double lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (!(lengthSquared > 0.0) || !std::isfinite(lengthSquared)) {
    return glm::dvec3(0.0);
  }
  // Elements of the rotation matrix (row r, column c) that the decomposition needs; for
  // R = Rx·Ry·Rz: R02 = sin y, R12 = −sin x cos y, R22 = cos x cos y, R01 = −cos y sin z,
  // R00 = cos y cos z.
  const double s = 2.0 / lengthSquared;
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  const double r00 = 1.0 - s * (y * y + z * z);
  const double r01 = s * (x * y - z * w);
  const double r02 = s * (x * z + y * w);
  const double r11 = 1.0 - s * (x * x + z * z);
  const double r12 = s * (y * z - x * w);
  const double r21 = s * (y * z + x * w);
  const double r22 = 1.0 - s * (x * x + y * y);

  // |cos y| from the two elements that carry it; far more precise than √(1 − sin² y) near the
  // poles, where side views (a yaw of ±90°) live.
  const double cosY = std::hypot(r00, r01);
  glm::dvec3 angles;
  angles.y = std::atan2(r02, cosY);
  if (cosY > 1e-8) {
    angles.x = std::atan2(-r12, r22);
    angles.z = std::atan2(-r01, r00);
  } else {
    // Gimbal lock: only x + z (or x − z) is defined; put it all on x.
    angles.x = std::atan2(r21, r11);
    angles.z = 0.0;
  }
  return angles;
}

}  // namespace orvanel::sg
