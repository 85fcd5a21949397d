#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/scene/color.h"

namespace orvanel::sg {

/// Kinds of light. Directional and spot lights shine along their node's local −Z.
enum class LightType {
  ambient,
  directional,
  omni,
  spot,
};

/// A light source attached to a node; shared by clones of the node. Intensity 1000 is nominal
/// brightness (the light's colour at full strength); other values scale it linearly.
class Light {
 public:
  explicit Light(LightType type = LightType::omni) : type(type) {}
  static std::shared_ptr<Light> make(LightType type = LightType::omni) {
    return std::make_shared<Light>(type);
  }

  Light(const Light&) = delete;
  Light& operator=(const Light&) = delete;

  std::optional<std::string> name;
  LightType type;
  Color color = Color::white();
  double intensity = 1000.0;
  bool castsShadow = false;
  /// Spot cone in degrees: full strength inside the inner angle, fading to nothing at the outer.
  double spotInnerAngle = 0.0;
  double spotOuterAngle = 45.0;
};

}  // namespace orvanel::sg
