#include "types/model_info.h"

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"

namespace orvanel {

nlohmann::json toJson(const ModelAnimationInfo& animation) {
  nlohmann::json result{{"id", animation.id},
                        {"name", animation.name},
                        {"startTime", animation.startTime},
                        {"endTime", animation.endTime},
                        {"duration", animation.duration}};
  if (animation.framesPerSecond) {
    result["framesPerSecond"] = *animation.framesPerSecond;
  }
  return result;
}

nlohmann::json toJson(const ModelDimensions& dimensions) {
  return nlohmann::json{
      {"width", dimensions.width}, {"height", dimensions.height}, {"depth", dimensions.depth}};
}

nlohmann::json toJson(const ModelInfo& info) {
  nlohmann::json animations = nlohmann::json::array();
  for (const auto& animation : info.animations) {
    animations.push_back(toJson(animation));
  }
  return nlohmann::json{
      {"meshCount", info.meshCount},           {"vertexCount", info.vertexCount},
      {"faceCount", info.faceCount},           {"triangleCount", info.triangleCount},
      {"materialCount", info.materialCount},   {"textureCount", info.textureCount},
      {"skeletonCount", info.skeletonCount},   {"boneCount", info.boneCount},
      {"animationCount", info.animationCount}, {"animations", std::move(animations)},
      {"dimensions", toJson(info.dimensions)}};
}

ModelAnimationInfo modelAnimationInfoFromJson(const nlohmann::json& value,
                                              const std::string& path) {
  json::ObjectReader reader(value, path);
  ModelAnimationInfo animation;
  animation.id = reader.requiredString("id");
  animation.name = reader.requiredString("name");
  animation.startTime = reader.requiredDouble("startTime");
  animation.endTime = reader.requiredDouble("endTime");
  animation.duration = reader.requiredDouble("duration");
  animation.framesPerSecond = reader.optionalDouble("framesPerSecond");
  return animation;
}

ModelDimensions modelDimensionsFromJson(const nlohmann::json& value, const std::string& path) {
  json::ObjectReader reader(value, path);
  return ModelDimensions{reader.requiredFloat("width"), reader.requiredFloat("height"),
                         reader.requiredFloat("depth")};
}

ModelInfo modelInfoFromJson(const nlohmann::json& value, const std::string& path) {
  json::ObjectReader reader(value, path);
  ModelInfo info;
  info.meshCount = reader.requiredInteger<std::int64_t>("meshCount");
  info.vertexCount = reader.requiredInteger<std::int64_t>("vertexCount");
  info.faceCount = reader.requiredInteger<std::int64_t>("faceCount");
  info.triangleCount = reader.requiredInteger<std::int64_t>("triangleCount");
  info.materialCount = reader.requiredInteger<std::int64_t>("materialCount");
  info.textureCount = reader.requiredInteger<std::int64_t>("textureCount");
  info.skeletonCount = reader.requiredInteger<std::int64_t>("skeletonCount");
  info.boneCount = reader.requiredInteger<std::int64_t>("boneCount");
  info.animationCount = reader.requiredInteger<std::int64_t>("animationCount");
  json::ArrayReader animations = reader.requiredArray("animations");
  for (std::size_t i = 0; i < animations.size(); ++i) {
    info.animations.push_back(
        modelAnimationInfoFromJson(animations.at(i), animations.elementPath(i)));
  }
  info.dimensions =
      modelDimensionsFromJson(reader.require("dimensions"), reader.keyPath("dimensions"));
  return info;
}

}  // namespace orvanel
