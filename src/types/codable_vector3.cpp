#include "types/codable_vector3.h"

#include <nlohmann/json.hpp>

#include "platform/json/canonical_json_writer.h"
#include "platform/json/object_reader.h"

namespace orvanel {

nlohmann::json toJson(const CodableVector3& vector) {
  return {{"x", json::jsonNumberForFloat(vector.x)},
          {"y", json::jsonNumberForFloat(vector.y)},
          {"z", json::jsonNumberForFloat(vector.z)}};
}

CodableVector3 codableVector3FromJson(const nlohmann::json& value, std::string path) {
  const json::ObjectReader reader(value, std::move(path));
  CodableVector3 vector;
  vector.x = reader.requiredFloat("x");
  vector.y = reader.requiredFloat("y");
  vector.z = reader.requiredFloat("z");
  return vector;
}

}  // namespace orvanel
