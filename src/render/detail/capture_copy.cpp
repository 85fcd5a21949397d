#include "render/detail/capture_copy.h"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/scene/camera.h"
#include "platform/scene/node.h"
#include "scene/model_bounds.h"
#include "scene/scene_controller.h"

namespace orvanel::detail {

namespace {

// Room beyond the farthest corner, so rounding never clips it.
constexpr double kFarPlaneMargin = 1.01;

}  // namespace

bool isLeftOutOfCaptures(const sg::Node& node) {
  return node.camera() != nullptr || SceneController::isTransientCaptureOverlay(node);
}

std::shared_ptr<sg::Node> captureClone(const sg::Node& node) {
  std::shared_ptr<sg::Node> clone = node.clone();
  const std::vector<std::shared_ptr<sg::Node>> overlays =
      clone->childNodes([](const sg::Node& candidate) {
        return SceneController::isTransientCaptureOverlay(candidate);
      });
  for (const std::shared_ptr<sg::Node>& overlay : overlays) {
    overlay->removeFromParent();
  }
  return clone;
}

double captureFarPlane(const sg::Node& root, const glm::dvec3& position) {
  const ModelBounds bounds =
      measureModelBounds(root.children(), nullptr, /*includesHiddenNodes=*/false);
  const glm::dvec3 farthestCorner = glm::abs(bounds.center - position) + bounds.extent * 0.5;
  const double distance = glm::length(farthestCorner) * kFarPlaneMargin;
  // Not finite only for bounds no picture can show; the ordinary plane then stands.
  return std::isfinite(distance) && distance > kCaptureFarPlane ? distance : kCaptureFarPlane;
}

std::shared_ptr<sg::Node> makeCaptureCamera(const CameraState& state, double farPlane) {
  auto camera = sg::Camera::make();
  camera->fieldOfView = state.fieldOfView;
  camera->zNear = kCaptureNearPlane;
  camera->zFar = farPlane;
  auto node = sg::Node::make();
  node->setCamera(camera);
  node->setPosition(glm::dvec3(state.position.x, state.position.y, state.position.z));
  node->setEulerAngles(glm::dvec3(state.eulerAngles.x, state.eulerAngles.y, state.eulerAngles.z));
  return node;
}

std::optional<image::SrgbColor> backgroundFill(const RenderBackground& background) {
  if (!background.colorValue()) {
    return std::nullopt;
  }
  const RenderRGBAColor& color = *background.colorValue();
  return image::SrgbColor{color.red, color.green, color.blue, color.alpha};
}

}  // namespace orvanel::detail
