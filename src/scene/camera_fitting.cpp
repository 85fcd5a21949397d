#include "scene/camera_fitting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/scene/node.h"
#include "scene/camera_orientation_solver.h"

namespace orvanel {
namespace {

// Which box sizes a viewpoint sees across, up and in depth (0 = x, 1 = y, 2 = z).
struct ViewpointAxes {
  int horizontal, vertical, depth;
};

ViewpointAxes viewpointAxes(CameraFitViewpoint viewpoint) {
  switch (viewpoint) {
    case CameraFitViewpoint::left:
    case CameraFitViewpoint::right:
      return {2, 1, 0};
    case CameraFitViewpoint::top:
    case CameraFitViewpoint::bottom:
      return {0, 2, 1};
    case CameraFitViewpoint::front:
    case CameraFitViewpoint::back:
      break;
  }
  return {0, 1, 2};
}

CodableVector3 toCodable(const glm::dvec3& v) {
  return CodableVector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The distance that shows `horizontal` by `vertical` with the given field of view and aspect,
// plus a third of the depth, times the padding.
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

CameraState fittedFrontCameraState(const ModelRenderBounds& bounds, double aspectRatio,
                                   double padding, double fieldOfView) {
  glm::dvec3 c(bounds.center());
  glm::dvec3 s(bounds.max - bounds.min);
  double distance = fitDistance(s.x, s.y, s.z, fieldOfView, aspectRatio, padding);
  double elevation = std::max(s.y, std::max(s.x, s.z) * 0.08) * 0.35;
  glm::dvec3 p(c.x, c.y + elevation, c.z + distance);

  auto probe = sg::Node::make();
  probe->setPosition(p);
  probe->lookAt(c);
  return fittedState(p, *probe, c, fieldOfView);
}

CameraState fittedCameraState(const ModelRenderBounds& bounds, CameraFitViewpoint viewpoint,
                              double aspectRatio, double padding, double fieldOfView) {
  glm::dvec3 c(bounds.center());
  glm::dvec3 s(bounds.max - bounds.min);
  const ViewpointAxes axes = viewpointAxes(viewpoint);
  double distance = fitDistance(s[axes.horizontal], s[axes.vertical], s[axes.depth], fieldOfView,
                                aspectRatio, padding);
  glm::dvec3 p = c + distance * glm::dvec3(worldDirection(viewpoint));

  auto probe = sg::Node::make();
  probe->setPosition(p);
  if (auto orientation = CameraOrientationSolver::orientation(glm::vec3(p), glm::vec3(c),
                                                              preferredUp(viewpoint), 1e-6f)) {
    probe->setFloatOrientation(*orientation);
  }
  return fittedState(p, *probe, c, fieldOfView);
}

}  // namespace orvanel
