#pragma once

#include <memory>
#include <utility>

#include "scene/rendered_view.h"

namespace orvanel::testing {

/// An on-screen view that only stores what the controller reads and sets: its point of view,
/// its camera controller's target and its height.
class StoredRenderedView : public RenderedView {
 public:
  explicit StoredRenderedView(std::shared_ptr<sg::Node> pointOfView = nullptr,
                              double height = 600.0)
      : pointOfView_(std::move(pointOfView)), height_(height) {}

  std::shared_ptr<sg::Node> pointOfView() const override { return pointOfView_; }
  void setPointOfView(std::shared_ptr<sg::Node> node) override { pointOfView_ = std::move(node); }
  glm::dvec3 cameraControllerTarget() const override { return target_; }
  void setCameraControllerTarget(const glm::dvec3& target) override { target_ = target; }
  double boundsHeight() const override { return height_; }

 private:
  std::shared_ptr<sg::Node> pointOfView_;
  glm::dvec3 target_{0.0};
  double height_;
};

}  // namespace orvanel::testing
