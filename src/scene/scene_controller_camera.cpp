#include <algorithm>

#include "platform/scene/camera.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scene/camera_fitting.h"
#include "scene/rendered_view.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

constexpr double kDefaultFieldOfView = 45.0;

CodableVector3 toCodable(const glm::dvec3& v) {
  return CodableVector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

glm::dvec3 fromCodable(const CodableVector3& v) {
  return glm::dvec3(static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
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
  assignPublished(PublishedProperty::cameraRevision, cameraRevision_, cameraRevision_ + 1);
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
  if (const std::shared_ptr<RenderedView> view = renderedView_.lock()) {
    view->setPointOfView(cameraNode_);
    view->setCameraControllerTarget(cameraTarget_);
  }
  assignPublished(PublishedProperty::cameraRevision, cameraRevision_, cameraRevision_ + 1);
}

void SceneController::syncCameraFromRenderedView() {
  const std::shared_ptr<RenderedView> view = renderedView_.lock();
  if (!view) {
    return;
  }
  cameraTarget_ = view->cameraControllerTarget();
  if (const std::shared_ptr<sg::Node> pointOfView = view->pointOfView()) {
    cameraNode_->setTransform(pointOfView->transform());
  }
}

CameraState SceneController::currentCameraState() {
  syncCameraFromRenderedView();
  CameraState state;
  state.position = toCodable(cameraNode_->position());
  state.eulerAngles = toCodable(cameraNode_->eulerAngles());
  state.target = toCodable(cameraTarget_);
  state.fieldOfView =
      cameraNode_->camera() ? cameraNode_->camera()->fieldOfView : kDefaultFieldOfView;
  return state;
}

double SceneController::cameraFieldOfView(std::optional<double> fieldOfView) const {
  return fieldOfView.value_or(cameraNode_->camera() ? cameraNode_->camera()->fieldOfView
                                                    : kDefaultFieldOfView);
}

CameraState SceneController::fittedCameraState(double aspectRatio, double padding,
                                               std::optional<double> fieldOfView,
                                               const ModelRenderBounds& bounds) const {
  return fittedFrontCameraState(bounds, aspectRatio, padding, cameraFieldOfView(fieldOfView));
}

CameraState SceneController::fittedCameraState(CameraFitViewpoint viewpoint, double aspectRatio,
                                               double padding,
                                               std::optional<double> fieldOfView) const {
  return orvanel::fittedCameraState(currentModelRenderBounds(), viewpoint, aspectRatio, padding,
                                    cameraFieldOfView(fieldOfView));
}

}  // namespace orvanel
