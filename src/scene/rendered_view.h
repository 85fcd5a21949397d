#pragma once

#include <memory>

#include <glm/vec3.hpp>

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// An embedding viewer's on-screen view of the controller's scene, as the controller reads and
/// steers it: the node it sees the scene from, the point its camera controller orbits about, and
/// how tall it is. The command-line tool attaches none.
class RenderedView {
 public:
  virtual ~RenderedView() = default;
  /// The view's point-of-view node, or null when the view has none (the controller's camera node
  /// then stands in).
  virtual std::shared_ptr<sg::Node> pointOfView() const = 0;
  /// Makes `node` the node the view sees the scene from.
  virtual void setPointOfView(std::shared_ptr<sg::Node> node) = 0;
  /// The world point the view's default camera controller turns the camera about.
  virtual glm::dvec3 cameraControllerTarget() const = 0;
  virtual void setCameraControllerTarget(const glm::dvec3& target) = 0;
  /// The height of the view's bounds in points.
  virtual double boundsHeight() const = 0;
};

}  // namespace orvanel
