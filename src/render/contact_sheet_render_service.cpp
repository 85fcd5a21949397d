#include "render/contact_sheet_render_service.h"
#include "scene/camera_fit_viewpoint.h"

#include <cmath>
#include <limits>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/geometry.h"
#include "platform/scene/light.h"
#include "platform/scene/material.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "render/contact_sheet_canvas.h"
#include "render/contact_sheet_geometry.h"
#include "render/contact_sheet_render_error.h"
#include "render/detail/capture_copy.h"
#include "render/detail/capture_rendering.h"
#include "render/nothing_visible_warning.h"
#include "render/render_size_limit.h"
#include "scene/camera_orientation_solver.h"
#include "scene/scene_controller.h"

namespace orvanel {

namespace {

using ErrorKind = ContactSheetRenderError::Kind;

constexpr double kViewPadding = 1.22;
constexpr double kHeadLightIntensity = 650;
constexpr float kOrientationEpsilon = 1e-6f;
constexpr std::int64_t kMaximumCanvasBytes = 67'108'864;

bool isUnitComponent(double value) {
  return std::isfinite(value) && value >= 0 && value <= 1;
}

// Gives a node with geometry a copy of it whose materials are copies (double-sided when asked);
// geometry shares its vertex data with the original.
void copyGeometryAndMaterials(sg::Node& node, bool doubleSided) {
  if (!node.geometry()) {
    return;
  }
  std::shared_ptr<sg::Geometry> geometry = node.geometry()->copy();
  std::vector<std::shared_ptr<sg::Material>> materials;
  materials.reserve(geometry->materials().size());
  for (const std::shared_ptr<sg::Material>& material : geometry->materials()) {
    std::shared_ptr<sg::Material> copy = material->copy();
    if (doubleSided) {
      copy->isDoubleSided = true;
    }
    materials.push_back(std::move(copy));
  }
  geometry->setMaterials(std::move(materials));
  node.setGeometry(std::move(geometry));
}

void freezeAnimations(sg::Node& node) {
  node.removeAllAnimations();
  node.setPaused(true);
}

// Points a node at `target` with its up vector as close to `up` as possible; an impossible
// orientation leaves the node as it was.
void orient(sg::Node& node, const glm::vec3& target, const glm::vec3& up) {
  const std::optional<glm::quat> orientation = CameraOrientationSolver::orientation(
      glm::vec3(node.position()), target, up, kOrientationEpsilon);
  if (orientation) {
    node.setFloatOrientation(*orientation);
  }
}

image::RgbaImage renderTile(gpu::OffscreenRenderer& renderer, const sg::Scene& frozen,
                            const CameraState& state, int width, int height, const glm::vec3& up) {
  sg::Scene tileScene;
  for (const std::shared_ptr<sg::Node>& child : frozen.rootNode()->children()) {
    if (detail::isLeftOutOfCaptures(*child)) {
      continue;
    }
    std::shared_ptr<sg::Node> clone = detail::captureClone(*child);
    clone->enumerateHierarchy(
        [](sg::Node& node, bool&) { copyGeometryAndMaterials(node, /*doubleSided=*/true); });
    tileScene.rootNode()->addChild(clone);
  }
  auto camera = sg::Camera::make();
  camera->fieldOfView = state.fieldOfView;
  const glm::dvec3 position(state.position.x, state.position.y, state.position.z);
  camera->zNear = detail::kCaptureNearPlane;
  camera->zFar = detail::captureFarPlane(*tileScene.rootNode(), position);
  auto cameraNode = sg::Node::make();
  cameraNode->setCamera(camera);
  cameraNode->setPosition(position);
  orient(*cameraNode, glm::vec3(state.target.x, state.target.y, state.target.z), up);
  tileScene.rootNode()->addChild(cameraNode);

  auto headLight = sg::Light::make(sg::LightType::directional);
  headLight->intensity = kHeadLightIntensity;
  headLight->castsShadow = false;
  auto headLightNode = sg::Node::make();
  headLightNode->setLight(headLight);
  headLightNode->setPosition(cameraNode->position());
  headLightNode->setEulerAngles(cameraNode->eulerAngles());
  tileScene.rootNode()->addChild(headLightNode);

  return detail::renderCapture(renderer, tileScene, *cameraNode, width, height,
                               detail::CaptureRole::sheetView);
}

}  // namespace

void ContactSheetRenderService::validate(const ContactSheetConfiguration& configuration) {
  if (configuration.layout == ModelRenderLayout::single) {
    throw ContactSheetRenderError(ErrorKind::invalidLayout);
  }
  const std::int64_t width = configuration.width;
  const std::int64_t height = configuration.height;
  std::int64_t bytes = 0;
  if (width < 1 || height < 1 || __builtin_mul_overflow(width, std::int64_t{4}, &bytes) ||
      __builtin_mul_overflow(bytes, height, &bytes) || bytes > kMaximumCanvasBytes ||
      height > kMaximumRenderSide || width > kMaximumRenderSide) {
    throw ContactSheetRenderError(ErrorKind::invalidOutputSize);
  }
  if (const auto fill = detail::backgroundFill(configuration.background)) {
    if (!isUnitComponent(fill->red) || !isUnitComponent(fill->green) ||
        !isUnitComponent(fill->blue) || !isUnitComponent(fill->alpha)) {
      throw ContactSheetRenderError(ErrorKind::invalidBackground);
    }
  }
  if (configuration.fieldOfView) {
    const double fov = *configuration.fieldOfView;
    if (!std::isfinite(fov) || !(fov > 0) || !(fov < 180)) {
      throw ContactSheetRenderError(ErrorKind::invalidFieldOfView);
    }
  }
}

std::shared_ptr<sg::Scene> ContactSheetRenderService::makeFrozenScene(const sg::Scene& source) {
  auto frozen = sg::Scene::make();
  for (const std::shared_ptr<sg::Node>& child : source.rootNode()->children()) {
    if (detail::isLeftOutOfCaptures(*child)) {
      continue;
    }
    std::shared_ptr<sg::Node> clone = detail::captureClone(*child);
    clone->enumerateHierarchy(
        [](sg::Node& node, bool&) { copyGeometryAndMaterials(node, /*doubleSided=*/false); });
    clone->enumerateHierarchy([](sg::Node& node, bool&) { freezeAnimations(node); });
    frozen->rootNode()->addChild(clone);
  }
  return frozen;
}

std::vector<std::uint8_t> ContactSheetRenderService::renderPNG(
    SceneController& controller, const ContactSheetConfiguration& configuration,
    bool suppressInteractiveAnalysisOverlays,
    const std::function<void(const ContactSheetRenderProgress&)>& progress,
    const RenderCancellation& cancellation, bool* anyViewCovered) {
  validate(configuration);
  cancellation.check();

  const std::span<const CameraFitViewpoint> viewpoints = views(configuration.layout);
  const auto width = static_cast<int>(configuration.width);
  const auto height = static_cast<int>(configuration.height);
  const std::vector<image::CanvasRect> frames =
      ContactSheetGeometry::frames(configuration.layout, configuration.arrangement, width, height);

  const std::shared_ptr<sg::Scene> frozen =
      suppressInteractiveAnalysisOverlays
          ? controller.withSelectionOverlaySuppressedForCapture(
                [&] { return makeFrozenScene(*controller.scene()); })
          : makeFrozenScene(*controller.scene());

  std::vector<CameraState> states;
  states.reserve(viewpoints.size());
  for (std::size_t i = 0; i < viewpoints.size(); ++i) {
    const double aspect = static_cast<double>(std::max(frames[i].width, 1)) /
                          static_cast<double>(std::max(frames[i].height, 1));
    states.push_back(controller.fittedCameraState(viewpoints[i], aspect, kViewPadding,
                                                  configuration.fieldOfView));
  }

  ContactSheetCanvas canvas(width, height, detail::backgroundFill(configuration.background));
  const int total = static_cast<int>(viewpoints.size());
  if (progress)
    progress({0, total});
  bool covered = false;
  for (std::size_t i = 0; i < viewpoints.size(); ++i) {
    cancellation.check();
    const int tileWidth = std::max(frames[i].width, 1);
    const int tileHeight = std::max(frames[i].height, 1);
    const image::RgbaImage tile = renderTile(renderer_, *frozen, states[i], tileWidth, tileHeight,
                                             preferredUp(viewpoints[i]));
    canvas.draw(tile, frames[i]);
    covered = covered || coversAnyPixel(tile);
    if (progress)
      progress({static_cast<int>(i) + 1, total});
  }
  if (anyViewCovered != nullptr) {
    *anyViewCovered = covered;
  }
  return canvas.encodePng(cancellation);
}

}  // namespace orvanel
