#include "platform/scene/rotation_matrix.h"

#include <cmath>

namespace orvanel::sg::detail {

namespace {

bool isFinite(const glm::dvec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::optional<glm::dvec3> normalized(const glm::dvec3& v) {
  const double length = glm::length(v);
  if (!(length > 1e-12) || !std::isfinite(length)) {
    return std::nullopt;
  }
  return v / length;
}

}  // namespace

TransformParts decomposeTransform(const glm::dmat4& matrix) {
  TransformParts parts;
  parts.translation = glm::dvec3(matrix[3]);
  glm::dmat3 axes(matrix);
  for (int i = 0; i < 3; ++i) {
    parts.scale[i] = glm::length(axes[i]);
  }
  if (glm::determinant(axes) < 0.0) {
    parts.scale.x = -parts.scale.x;
  }
  glm::dmat3 rotation(1.0);
  for (int i = 0; i < 3; ++i) {
    if (parts.scale[i] != 0.0 && std::isfinite(parts.scale[i])) {
      rotation[i] = axes[i] / parts.scale[i];
    }
  }
  parts.orientation = quaternionFromBasis(rotation);
  return parts;
}

glm::dmat4 composeTransform(const glm::dvec3& translation, const glm::dquat& orientation,
                            const glm::dvec3& scale) {
  const glm::dmat3 rotation = glm::mat3_cast(orientation);
  glm::dmat4 result(1.0);
  for (int i = 0; i < 3; ++i) {
    result[i] = glm::dvec4(rotation[i] * scale[i], 0.0);
  }
  result[3] = glm::dvec4(translation, 1.0);
  return result;
}

glm::dquat normalizedOrIdentity(const glm::dquat& q) {
  const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(length > 0.0) || !std::isfinite(length)) {
    return glm::dquat(1.0, 0.0, 0.0, 0.0);
  }
  return glm::dquat(q.w / length, q.x / length, q.y / length, q.z / length);
}

glm::dquat quaternionFromBasis(const glm::dmat3& basis) {
  glm::dmat3 m = basis;
  for (int i = 0; i < 3; ++i) {
    const double length = glm::length(m[i]);
    if (length > 0.0 && std::isfinite(length)) {
      m[i] /= length;
    }
  }
  return normalizedOrIdentity(glm::quat_cast(m));
}

std::optional<glm::dmat3> basisFromBackAndUp(const glm::dvec3& back, const glm::dvec3& up) {
  if (!isFinite(back) || !isFinite(up)) {
    return std::nullopt;
  }
  const auto z = normalized(back);
  const auto y = normalized(up);
  if (!z || !y) {
    return std::nullopt;
  }
  const glm::dvec3 side = glm::cross(*y, *z);
  if (!(glm::length(side) > 1e-9)) {
    return std::nullopt;
  }
  const glm::dvec3 x = glm::normalize(side);
  return glm::dmat3(x, glm::cross(*z, x), *z);
}

std::optional<glm::dmat3> lookRotation(const glm::dvec3& position, const glm::dvec3& target,
                                       const glm::dvec3& up) {
  if (!isFinite(position) || !isFinite(target) || !isFinite(up)) {
    return std::nullopt;
  }
  const auto back = normalized(position - target);
  if (!back) {
    return std::nullopt;
  }
  std::optional<glm::dvec3> right;
  if (const auto upDirection = normalized(up)) {
    const glm::dvec3 side = glm::cross(*upDirection, *back);
    // Nearly parallel directions give a meaningless side vector.
    if (glm::length(side) > 1e-9) {
      right = normalized(side);
    }
  }
  if (!right) {
    const glm::dvec3 a = glm::abs(*back);
    glm::dvec3 axis(0.0, 0.0, 1.0);
    if (a.x <= a.y && a.x <= a.z) {
      axis = {1.0, 0.0, 0.0};
    } else if (a.y <= a.z) {
      axis = {0.0, 1.0, 0.0};
    }
    right = normalized(glm::cross(axis, *back));
    if (!right) {
      return std::nullopt;
    }
  }
  const auto trueUp = normalized(glm::cross(*back, *right));
  if (!trueUp) {
    return std::nullopt;
  }
  return glm::dmat3(*right, *trueUp, *back);
}

}  // namespace orvanel::sg::detail
