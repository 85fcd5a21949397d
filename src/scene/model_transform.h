#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "types/codable_vector3.h"

namespace orvanel {

/// The placement of a model instance's root: position, Euler angles (radians) and scale.
struct ModelTransform {
  CodableVector3 position{0, 0, 0};
  CodableVector3 eulerAngles{0, 0, 0};
  CodableVector3 scale{1, 1, 1};

  static ModelTransform identity() { return ModelTransform{}; }

  friend bool operator==(const ModelTransform&, const ModelTransform&) = default;
};

/// JSON form {"position": vector, "eulerAngles": vector, "scale": vector}, all required;
/// reading throws json::JsonError.
nlohmann::json toJson(const ModelTransform& transform);
ModelTransform modelTransformFromJson(const nlohmann::json& value, const std::string& path = {});

}  // namespace orvanel
