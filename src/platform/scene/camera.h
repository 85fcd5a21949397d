#pragma once

#include <memory>
#include <optional>
#include <string>

namespace orvanel::sg {

/// A camera attached to a node; it looks along the node's local −Z with +Y up. Shared by clones.
/// The defaults: a 60-degree vertical field of view, near plane 1, far plane 100, perspective
/// projection.
class Camera {
 public:
  Camera() = default;
  static std::shared_ptr<Camera> make() { return std::make_shared<Camera>(); }

  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  std::optional<std::string> name;
  /// Vertical field of view in degrees (perspective projection).
  double fieldOfView = 60.0;
  double zNear = 1.0;
  double zFar = 100.0;
  bool usesOrthographicProjection = false;
  /// Half the visible height in world units (orthographic projection).
  double orthographicScale = 1.0;
};

}  // namespace orvanel::sg
