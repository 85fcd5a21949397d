#include "render/detail/capture_copy.h"

#include <vector>

#include "platform/scene/camera.h"
#include "platform/scene/node.h"
#include "scene/scene_controller.h"

namespace orvanel::detail {

namespace {

constexpr double kCaptureNearPlane = 0.001;
constexpr double kCaptureFarPlane = 10000;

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

std::shared_ptr<sg::Node> makeCaptureCamera(const CameraState& state) {
  auto camera = sg::Camera::make();
  camera->fieldOfView = state.fieldOfView;
  camera->zNear = kCaptureNearPlane;
  camera->zFar = kCaptureFarPlane;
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
