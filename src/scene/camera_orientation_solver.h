#pragma once

#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace orvanel {

/// The look-at solver shared by the camera fits and the render services. Everything is computed
/// in single precision so that fitted cameras match to the float.
class CameraOrientationSolver {
 public:
  /// The unit rotation of a camera at `position` looking at `target` (along its local -Z) with
  /// its up vector as close as possible to `preferredUp`. When the preferred up is zero or
  /// parallel to the line of sight, the world axis least aligned with it serves (ties go to X,
  /// then Y). Nothing when an input is not finite, `epsilon` is not a positive finite number, or
  /// position and target lie within `epsilon` of each other.
  static std::optional<glm::quat> orientation(glm::vec3 position, glm::vec3 target,
                                              glm::vec3 preferredUp, float epsilon);

 private:
  static std::optional<glm::vec3> normalized(glm::vec3 u, float epsilon);
};

}  // namespace orvanel
