#include "scene/model_transform.h"

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"

namespace orvanel {

nlohmann::json toJson(const ModelTransform& transform) {
  return nlohmann::json{{"position", toJson(transform.position)},
                        {"eulerAngles", toJson(transform.eulerAngles)},
                        {"scale", toJson(transform.scale)}};
}

ModelTransform modelTransformFromJson(const nlohmann::json& value, const std::string& path) {
  json::ObjectReader reader(value, path);
  ModelTransform transform;
  transform.position =
      codableVector3FromJson(reader.require("position"), reader.keyPath("position"));
  transform.eulerAngles =
      codableVector3FromJson(reader.require("eulerAngles"), reader.keyPath("eulerAngles"));
  transform.scale = codableVector3FromJson(reader.require("scale"), reader.keyPath("scale"));
  return transform;
}

}  // namespace orvanel
