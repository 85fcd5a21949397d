#include "scene/scene_group_transform.h"

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"

namespace orvanel {
namespace {

nlohmann::json triple(const glm::vec3& v) {
  return nlohmann::json::array({v.x, v.y, v.z});
}

glm::vec3 readTriple(const json::ObjectReader& reader, std::string_view key) {
  json::ArrayReader array = reader.requiredArray(key);
  if (array.size() != 3) {
    reader.failInvalidValue(key, "It must hold exactly three numbers.");
  }
  return glm::vec3(static_cast<float>(array.number(0)), static_cast<float>(array.number(1)),
                   static_cast<float>(array.number(2)));
}

}  // namespace

nlohmann::json toJson(const SceneGroupTransform& transform) {
  return nlohmann::json{{"translation", triple(transform.translation)},
                        {"eulerAngles", triple(transform.eulerAngles)},
                        {"scale", triple(transform.scale)},
                        {"pivot", triple(transform.pivot)}};
}

SceneGroupTransform sceneGroupTransformFromJson(const nlohmann::json& value,
                                                const std::string& path) {
  json::ObjectReader reader(value, path);
  SceneGroupTransform transform;
  transform.translation = readTriple(reader, "translation");
  transform.eulerAngles = readTriple(reader, "eulerAngles");
  transform.scale = readTriple(reader, "scale");
  transform.pivot = readTriple(reader, "pivot");
  return transform;
}

}  // namespace orvanel
