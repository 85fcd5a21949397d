#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/scene/camera.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scene/camera_orientation_solver.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

constexpr double kDefaultFieldOfView = 45.0;

// How a viewpoint sees the model's box: the preferred up and which box sizes are the
// horizontal extent, the vertical extent and the depth (0 = x, 1 = y, 2 = z).
struct ViewpointFraming {
  glm::vec3 direction;
  glm::vec3 preferredUp;
  int horizontal, vertical, depth;
};

ViewpointFraming framing(CameraFitViewpoint viewpoint) {
  switch (viewpoint) {
    case CameraFitViewpoint::front:
      return {{0, 0, 1}, {0, 1, 0}, 0, 1, 2};
    case CameraFitViewpoint::back:
      return {{0, 0, -1}, {0, 1, 0}, 0, 1, 2};
    case CameraFitViewpoint::left:
      return {{-1, 0, 0}, {0, 1, 0}, 2, 1, 0};
    case CameraFitViewpoint::right:
      return {{1, 0, 0}, {0, 1, 0}, 2, 1, 0};
    case CameraFitViewpoint::top:
      return {{0, 1, 0}, {0, 0, -1}, 0, 2, 1};
    case CameraFitViewpoint::bottom:
      return {{0, -1, 0}, {0, 0, 1}, 0, 2, 1};
  }
  return {{0, 0, 1}, {0, 1, 0}, 0, 1, 2};
}

CodableVector3 toCodable(const glm::dvec3& v) {
  return CodableVector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

glm::dvec3 fromCodable(const CodableVector3& v) {
  return glm::dvec3(static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
}

// The fit shared by both forms: the distance that shows `horizontal` by `vertical` with the
// given field of view and aspect, plus a third of the depth, times the padding.
double fitDistance(double horizontal, double vertical, double depth, double fieldOfView,
                   double aspectRatio, double padding) {
  double v = fieldOfView * std::numbers::pi / 180.0;
  double a = std::max(aspectRatio, 0.1);
  double t = std::tan(v * 0.5);
  double h = 2.0 * std::atan(a * t);
  double dv = std::max(vertical, 0.1) / (2.0 * t);
  double dh = std::max(horizontal, 0.1) / (2.0 * std::tan(h * 0.5));
  double depthTerm = depth > 0.0 ? depth / 3.0 : 0.0;
  return std::max((std::max(dv, dh) + depthTerm) * padding, 0.25);
}

// A fitted camera: the position, the Euler angles of the turned probe node, the target and the
// field of view, rounded to the camera state's floats.
CameraState fittedState(const glm::dvec3& position, const sg::Node& probe, const glm::dvec3& target,
                        double fieldOfView) {
  CameraState state;
  state.position = toCodable(position);
  state.eulerAngles = toCodable(probe.eulerAngles());
  state.target = toCodable(target);
  state.fieldOfView = fieldOfView;
  return state;
}

}  // namespace

ModelRenderBounds SceneController::currentModelRenderBounds() const {
  return renderBounds(measureModelBounds(modelRootNodes_, nullptr, false));
}

void SceneController::positionCamera(const std::vector<std::shared_ptr<sg::Node>>& nodes) {
  ModelBounds bounds = measureModelBounds(nodes, nullptr, false);
  const glm::dvec3& c = bounds.center;
  const glm::dvec3& e = bounds.extent;
  cameraTarget_ = c;
  double r = std::max({e.x, e.y, e.z, 1.0});
  if (!cameraNode_->camera()) {
    auto camera = sg::Camera::make();
    camera->fieldOfView = kDefaultFieldOfView;
    camera->zNear = 0.001;
    camera->zFar = 10000.0;
    cameraNode_->setCamera(camera);
  }
  if (cameraNode_->parent() == nullptr) {
    scene_->rootNode()->addChild(cameraNode_);
  }
  cameraNode_->setPosition(glm::dvec3(c.x, c.y + 0.35 * r, c.z + 2.4 * r));
  cameraNode_->lookAt(c);
  cameraRevision_ += 1;
}

void SceneController::applyCameraState(const CameraState& state) {
  if (!cameraNode_->camera()) {
    cameraNode_->setCamera(sg::Camera::make());
  }
  if (cameraNode_->parent() == nullptr) {
    scene_->rootNode()->addChild(cameraNode_);
  }
  cameraNode_->setPosition(fromCodable(state.position));
  cameraNode_->setEulerAngles(fromCodable(state.eulerAngles));
  cameraNode_->camera()->fieldOfView = state.fieldOfView;
  cameraTarget_ = fromCodable(state.target);
  cameraRevision_ += 1;
}

CameraState SceneController::currentCameraState() const {
  CameraState state;
  state.position = toCodable(cameraNode_->position());
  state.eulerAngles = toCodable(cameraNode_->eulerAngles());
  state.target = toCodable(cameraTarget_);
  state.fieldOfView =
      cameraNode_->camera() ? cameraNode_->camera()->fieldOfView : kDefaultFieldOfView;
  return state;
}

CameraState SceneController::fittedCameraState(double aspectRatio, double padding,
                                               std::optional<double> fieldOfView,
                                               const ModelRenderBounds& bounds) const {
  glm::dvec3 c(bounds.center());
  glm::dvec3 s(bounds.max - bounds.min);
  double f = fieldOfView.value_or(cameraNode_->camera() ? cameraNode_->camera()->fieldOfView
                                                        : kDefaultFieldOfView);
  double distance = fitDistance(s.x, s.y, s.z, f, aspectRatio, padding);
  double elevation = std::max(s.y, std::max(s.x, s.z) * 0.08) * 0.35;
  glm::dvec3 p(c.x, c.y + elevation, c.z + distance);

  auto probe = sg::Node::make();
  probe->setPosition(p);
  probe->lookAt(c);

  return fittedState(p, *probe, c, f);
}

CameraState SceneController::fittedCameraState(CameraFitViewpoint viewpoint, double aspectRatio,
                                               double padding,
                                               std::optional<double> fieldOfView) const {
  ModelRenderBounds bounds = currentModelRenderBounds();
  glm::dvec3 c(bounds.center());
  glm::dvec3 s(bounds.max - bounds.min);
  double f = fieldOfView.value_or(cameraNode_->camera() ? cameraNode_->camera()->fieldOfView
                                                        : kDefaultFieldOfView);
  ViewpointFraming view = framing(viewpoint);
  double distance =
      fitDistance(s[view.horizontal], s[view.vertical], s[view.depth], f, aspectRatio, padding);
  glm::dvec3 p = c + distance * glm::dvec3(view.direction);

  auto probe = sg::Node::make();
  probe->setPosition(p);
  if (auto orientation = CameraOrientationSolver::orientation(glm::vec3(p), glm::vec3(c),
                                                              view.preferredUp, 1e-6f)) {
    probe->setFloatOrientation(*orientation);
  }

  return fittedState(p, *probe, c, f);
}

}  // namespace orvanel
