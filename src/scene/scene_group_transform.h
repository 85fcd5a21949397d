#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include <glm/vec3.hpp>

namespace orvanel {

/// How the group of all models is moved, turned (Euler angles, radians) and scaled about its
/// pivot (in the scene content node's coordinates).
struct SceneGroupTransform {
  glm::vec3 translation{0.0f};
  glm::vec3 eulerAngles{0.0f};
  glm::vec3 scale{1.0f};
  glm::vec3 pivot{0.0f};

  static SceneGroupTransform identity() { return SceneGroupTransform{}; }

  /// Translation and Euler angles exactly 0 and scale exactly 1 (−0 counts as 0); the pivot is
  /// not part of the test.
  bool isIdentityTransform() const {
    return translation == glm::vec3(0.0f) && eulerAngles == glm::vec3(0.0f) &&
           scale == glm::vec3(1.0f);
  }

  friend bool operator==(const SceneGroupTransform&, const SceneGroupTransform&) = default;
};

/// JSON form: {"translation": [x, y, z], "eulerAngles": [...], "scale": [...], "pivot": [...]};
/// reading requires all four keys, each an array of three numbers, and throws json::JsonError
/// otherwise.
nlohmann::json toJson(const SceneGroupTransform& transform);
SceneGroupTransform sceneGroupTransformFromJson(const nlohmann::json& value,
                                                const std::string& path = {});

}  // namespace orvanel
