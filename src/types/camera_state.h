#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "types/codable_vector3.h"

namespace orvanel {

/// One complete camera: position and target in the scene's root coordinates, orientation as the
/// scene graph's Euler angles in radians, and the vertical field of view in degrees.
struct CameraState {
  CodableVector3 position;
  CodableVector3 eulerAngles;
  CodableVector3 target;
  double fieldOfView = 0;

  friend bool operator==(const CameraState&, const CameraState&) = default;
};

/// The JSON object with "position", "eulerAngles", "target" and "fieldOfView".
nlohmann::json toJson(const CameraState& state);

/// Reads "position", "eulerAngles", "target" (vector objects) and "fieldOfView" (a number), in
/// this order, all required; other keys are ignored and no value is range-checked here.
/// Throws json::JsonError naming the first failing key below `path`.
CameraState cameraStateFromJson(const nlohmann::json& value, std::string path = {});

}  // namespace orvanel
