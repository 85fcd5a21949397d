#pragma once

#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace orvanel {

/// A local transform split into translation, orientation and scale, in single precision.
/// Only the x scale is ever negative: a mirrored transform keeps its mirror on the x axis.
struct RigidLocalTRS {
  glm::vec3 translation{0.0f};
  glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};  // (w, x, y, z) constructor order
  glm::vec3 scale{1.0f};

  /// The column-major matrix translation × rotation × scale. `replacement`, when given, is used
  /// in place of the stored orientation; neither is normalised here.
  glm::mat4 matrix(const std::optional<glm::quat>& replacement = std::nullopt) const;

  friend bool operator==(const RigidLocalTRS&, const RigidLocalTRS&) = default;
};

}  // namespace orvanel
