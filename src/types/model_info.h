#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include <cstdint>
#include <vector>

#include "types/model_animation_info.h"
#include "types/model_dimensions.h"

namespace orvanel {

/// The statistics of a model instance: geometry nodes, vertices, faces (triangles plus
/// polygons), triangles, materials, materials that carry an image, skeletons, bones,
/// animations, and the size of its box.
struct ModelInfo {
  std::int64_t meshCount = 0;
  std::int64_t vertexCount = 0;
  std::int64_t faceCount = 0;
  std::int64_t triangleCount = 0;
  std::int64_t materialCount = 0;
  std::int64_t textureCount = 0;
  std::int64_t skeletonCount = 0;
  std::int64_t boneCount = 0;
  std::int64_t animationCount = 0;
  std::vector<ModelAnimationInfo> animations;
  ModelDimensions dimensions;

  /// Every count 0, no animations, dimensions (0, 0, 0).
  static ModelInfo empty() { return ModelInfo{}; }

  friend bool operator==(const ModelInfo&, const ModelInfo&) = default;
};

/// JSON forms: objects whose keys are the field names; "framesPerSecond" is written only when
/// present. Reading requires every key except "framesPerSecond" and throws json::JsonError
/// naming the key's path for a missing key or a wrong type.
nlohmann::json toJson(const ModelAnimationInfo& animation);
nlohmann::json toJson(const ModelDimensions& dimensions);
nlohmann::json toJson(const ModelInfo& info);
ModelAnimationInfo modelAnimationInfoFromJson(const nlohmann::json& value,
                                              const std::string& path = {});
ModelDimensions modelDimensionsFromJson(const nlohmann::json& value, const std::string& path = {});
ModelInfo modelInfoFromJson(const nlohmann::json& value, const std::string& path = {});

}  // namespace orvanel
