#include "parts/rigid_local_transform_analyzer.h"

#include <algorithm>
#include <cmath>

namespace orvanel::RigidLocalTransformAnalyzer {

namespace {

constexpr float kBottomRowTolerance = 1e-5f;
constexpr float kShortestAxis = 1e-6f;
constexpr float kOrthogonalityTolerance = 1e-4f;
constexpr float kDeterminantTolerance = 1e-3f;
constexpr float kRecompositionTolerance = 1e-4f;

float length3(const glm::vec4& column) {
  return std::sqrt(column.x * column.x + column.y * column.y + column.z * column.z);
}

float dot3(const glm::vec3& a, const glm::vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

glm::vec3 cross3(const glm::vec3& a, const glm::vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Quaternion of the rotation matrix whose columns are u[0], u[1], u[2] (m[c][r] = u[c][r]),
// taking the numerically safest branch.
glm::quat quaternionOfRotation(const glm::vec3 (&m)[3]) {
  const float t = m[0][0] + m[1][1] + m[2][2];
  float x, y, z, w;
  if (t >= 0.0f) {
    const float r = 2.0f * std::sqrt(1.0f + t);
    x = (m[1][2] - m[2][1]) / r;
    y = (m[2][0] - m[0][2]) / r;
    z = (m[0][1] - m[1][0]) / r;
    w = r / 4.0f;
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    const float r = 2.0f * std::sqrt(1.0f - m[1][1] - m[2][2] + m[0][0]);
    x = r / 4.0f;
    y = (m[0][1] + m[1][0]) / r;
    z = (m[0][2] + m[2][0]) / r;
    w = (m[1][2] - m[2][1]) / r;
  } else if (m[1][1] >= m[2][2]) {
    const float r = 2.0f * std::sqrt(1.0f - m[0][0] - m[2][2] + m[1][1]);
    x = (m[0][1] + m[1][0]) / r;
    y = r / 4.0f;
    z = (m[1][2] + m[2][1]) / r;
    w = (m[2][0] - m[0][2]) / r;
  } else {
    const float r = 2.0f * std::sqrt(1.0f - m[0][0] - m[1][1] + m[2][2]);
    x = (m[0][2] + m[2][0]) / r;
    y = (m[1][2] + m[2][1]) / r;
    z = r / 4.0f;
    w = (m[0][1] - m[1][0]) / r;
  }
  return glm::quat(w, x, y, z);
}

glm::quat normalisedOrIdentity(const glm::quat& q) {
  const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (squared == 0.0f) {
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  }
  const float length = std::sqrt(squared);
  return glm::quat(q.w / length, q.x / length, q.y / length, q.z / length);
}

}  // namespace

bool matrixIsFinite(const glm::mat4& matrix) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(matrix[c][r])) {
        return false;
      }
    }
  }
  return true;
}

float maximumDifference(const glm::mat4& a, const glm::mat4& b) {
  float result = 0.0f;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      result = std::max(result, std::fabs(a[c][r] - b[c][r]));
    }
  }
  return result;
}

std::optional<RigidLocalTRS> decompose(const glm::mat4& m) {
  if (!matrixIsFinite(m)) {
    return std::nullopt;
  }
  if (std::fabs(m[0].w) > kBottomRowTolerance || std::fabs(m[1].w) > kBottomRowTolerance ||
      std::fabs(m[2].w) > kBottomRowTolerance || std::fabs(m[3].w - 1.0f) > kBottomRowTolerance) {
    return std::nullopt;
  }
  float sx = length3(m[0]);
  const float sy = length3(m[1]);
  const float sz = length3(m[2]);
  for (float s : {sx, sy, sz}) {
    if (!std::isfinite(s) || !(s > kShortestAxis)) {
      return std::nullopt;
    }
  }
  glm::vec3 u[3] = {glm::vec3(m[0]) / sx, glm::vec3(m[1]) / sy, glm::vec3(m[2]) / sz};
  if (std::fabs(dot3(u[0], u[1])) > kOrthogonalityTolerance ||
      std::fabs(dot3(u[0], u[2])) > kOrthogonalityTolerance ||
      std::fabs(dot3(u[1], u[2])) > kOrthogonalityTolerance) {
    return std::nullopt;
  }
  const float d = dot3(u[0], cross3(u[1], u[2]));
  if (!std::isfinite(d) || std::fabs(std::fabs(d) - 1.0f) > kDeterminantTolerance) {
    return std::nullopt;
  }
  if (d < 0.0f) {
    u[0] = -u[0];
    sx = -sx;
  }
  RigidLocalTRS split;
  split.orientation = normalisedOrIdentity(quaternionOfRotation(u));
  split.translation = glm::vec3(m[3]);
  split.scale = glm::vec3(sx, sy, sz);
  const glm::quat& q = split.orientation;
  if (!std::isfinite(split.translation.x) || !std::isfinite(split.translation.y) ||
      !std::isfinite(split.translation.z) || !std::isfinite(q.x) || !std::isfinite(q.y) ||
      !std::isfinite(q.z) || !std::isfinite(q.w)) {
    return std::nullopt;
  }
  float largest = 0.0f;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      largest = std::max(largest, std::fabs(m[c][r]));
    }
  }
  const float tolerance = std::max(kRecompositionTolerance, kRecompositionTolerance * largest);
  if (!(maximumDifference(split.matrix(), m) <= tolerance)) {
    return std::nullopt;
  }
  return split;
}

}  // namespace orvanel::RigidLocalTransformAnalyzer
