#include "types/camera_state.h"

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"

namespace orvanel {

nlohmann::json toJson(const CameraState& state) {
  return {{"position", toJson(state.position)},
          {"eulerAngles", toJson(state.eulerAngles)},
          {"target", toJson(state.target)},
          {"fieldOfView", state.fieldOfView}};
}

CameraState cameraStateFromJson(const nlohmann::json& value, std::string path) {
  const json::ObjectReader reader(value, std::move(path));
  CameraState state;
  state.position = codableVector3FromJson(reader.require("position"), reader.keyPath("position"));
  state.eulerAngles =
      codableVector3FromJson(reader.require("eulerAngles"), reader.keyPath("eulerAngles"));
  state.target = codableVector3FromJson(reader.require("target"), reader.keyPath("target"));
  state.fieldOfView = reader.requiredDouble("fieldOfView");
  return state;
}

}  // namespace orvanel
