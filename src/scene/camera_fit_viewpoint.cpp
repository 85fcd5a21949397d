#include "scene/camera_fit_viewpoint.h"

namespace orvanel {

std::string_view rawValue(CameraFitViewpoint viewpoint) {
  switch (viewpoint) {
    case CameraFitViewpoint::front:
      return "front";
    case CameraFitViewpoint::back:
      return "back";
    case CameraFitViewpoint::left:
      return "left";
    case CameraFitViewpoint::right:
      return "right";
    case CameraFitViewpoint::top:
      return "top";
    case CameraFitViewpoint::bottom:
      break;
  }
  return "bottom";
}

std::optional<CameraFitViewpoint> cameraFitViewpointFromRawValue(std::string_view text) {
  for (const CameraFitViewpoint viewpoint : kAllCameraFitViewpoints) {
    if (rawValue(viewpoint) == text)
      return viewpoint;
  }
  return std::nullopt;
}

glm::vec3 worldDirection(CameraFitViewpoint viewpoint) {
  switch (viewpoint) {
    case CameraFitViewpoint::front:
      return {0, 0, 1};
    case CameraFitViewpoint::back:
      return {0, 0, -1};
    case CameraFitViewpoint::left:
      return {-1, 0, 0};
    case CameraFitViewpoint::right:
      return {1, 0, 0};
    case CameraFitViewpoint::top:
      return {0, 1, 0};
    case CameraFitViewpoint::bottom:
      break;
  }
  return {0, -1, 0};
}

glm::vec3 preferredUp(CameraFitViewpoint viewpoint) {
  switch (viewpoint) {
    case CameraFitViewpoint::top:
      return {0.0f, 0.0f, -1.0f};
    case CameraFitViewpoint::bottom:
      return {0.0f, 0.0f, 1.0f};
    default:
      return {0.0f, 1.0f, 0.0f};
  }
}

}  // namespace orvanel
