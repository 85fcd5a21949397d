#pragma once

#include <memory>

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// An embedding viewer's on-screen view of the controller's scene, as the controller reads it:
/// the node it sees the scene from and how tall it is. The command-line tool attaches none.
class RenderedView {
 public:
  virtual ~RenderedView() = default;
  /// The view's point-of-view node, or null when the view has none (the controller's camera node
  /// then stands in).
  virtual std::shared_ptr<sg::Node> pointOfView() const = 0;
  /// The height of the view's bounds in points.
  virtual double boundsHeight() const = 0;
};

}  // namespace orvanel
