#include "scene/camera_orientation_solver.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace orvanel {
namespace {

bool isFinite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

glm::vec3 cross(glm::vec3 a, glm::vec3 b) {
  return glm::vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace

std::optional<glm::vec3> CameraOrientationSolver::normalized(glm::vec3 u, float epsilon) {
  if (!isFinite(u)) {
    return std::nullopt;
  }
  float lengthSquared = (u.x * u.x + u.y * u.y) + u.z * u.z;
  if (!std::isfinite(lengthSquared) || lengthSquared <= epsilon * epsilon) {
    return std::nullopt;
  }
  float length = std::sqrt(lengthSquared);
  glm::vec3 result(u.x / length, u.y / length, u.z / length);
  if (!isFinite(result)) {
    return std::nullopt;
  }
  return result;
}

std::optional<glm::quat> CameraOrientationSolver::orientation(glm::vec3 position, glm::vec3 target,
                                                              glm::vec3 preferredUp,
                                                              float epsilon) {
  if (!std::isfinite(epsilon) || !(epsilon > 0.0f)) {
    return std::nullopt;
  }
  if (!isFinite(position) || !isFinite(target) || !isFinite(preferredUp)) {
    return std::nullopt;
  }
  std::optional<glm::vec3> back = normalized(position - target, epsilon);
  if (!back) {
    return std::nullopt;
  }
  std::optional<glm::vec3> right;
  if (std::optional<glm::vec3> up0 = normalized(preferredUp, epsilon)) {
    right = normalized(cross(*up0, *back), epsilon);
  }
  if (!right) {
    glm::vec3 a = glm::abs(*back);
    glm::vec3 axis = (a.x <= a.y && a.x <= a.z) ? glm::vec3(1, 0, 0)
                     : (a.y <= a.z)             ? glm::vec3(0, 1, 0)
                                                : glm::vec3(0, 0, 1);
    right = normalized(cross(axis, *back), epsilon);
    if (!right) {
      return std::nullopt;
    }
  }
  std::optional<glm::vec3> up = normalized(cross(*back, *right), epsilon);
  if (!up) {
    return std::nullopt;
  }
  glm::quat q = glm::quat_cast(glm::mat3(*right, *up, *back));
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
    return std::nullopt;
  }
  return q;
}

}  // namespace orvanel
