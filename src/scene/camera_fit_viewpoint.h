#pragma once

#include <array>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>

namespace orvanel {

/// The six fixed views of automatic camera fits, in this order; raw values are the case names.
enum class CameraFitViewpoint { front, back, left, right, top, bottom };

inline constexpr std::array<CameraFitViewpoint, 6> kAllCameraFitViewpoints = {
    CameraFitViewpoint::front, CameraFitViewpoint::back, CameraFitViewpoint::left,
    CameraFitViewpoint::right, CameraFitViewpoint::top,  CameraFitViewpoint::bottom};

/// "front", "back", "left", "right", "top" or "bottom".
std::string_view rawValue(CameraFitViewpoint viewpoint);
/// The viewpoint spelled exactly as a raw value, else nothing.
std::optional<CameraFitViewpoint> cameraFitViewpointFromRawValue(std::string_view text);

/// The unit vector from the model centre towards the camera: front (0, 0, 1), back (0, 0, -1),
/// left (-1, 0, 0), right (1, 0, 0), top (0, 1, 0), bottom (0, -1, 0).
glm::vec3 worldDirection(CameraFitViewpoint viewpoint);

/// The up direction a camera at the viewpoint prefers while it looks at the model centre:
/// (0, 0, -1) for top, (0, 0, 1) for bottom and (0, 1, 0) for the four side views.
glm::vec3 preferredUp(CameraFitViewpoint viewpoint);

}  // namespace orvanel
