/*
 * Plain value records for the node attributes read from NodeAttribute objects (lights, cameras,
 * bones). The initialisers hold each value until a reader overwrites it.
 */
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace orvanel::import::fbx {

// Readers cast the file's LightType integer 0..4 straight to this enum, so the order of the values
// decides how files are read.
enum class LightType { point, directional, spot, area, volume };

struct Light {
  std::uint32_t elementId = 0;
  std::string name;
  LightType type = LightType::point;
  glm::dvec3 color{1.0};
  double intensity = 1.0;
  double innerAngle = 0.0;
  double outerAngle = 45.0;
};

struct Camera {
  std::uint32_t elementId = 0;
  std::string name;
  bool orthographic = false;
  double fieldOfViewY = 40.0;  // degrees
  double nearPlane = 0.1;
  double farPlane = 1000.0;
};

/// A bone attribute (LimbNode, Limb or Root).
struct Bone {
  std::uint32_t elementId = 0;
  std::string name;
  double length = 1.0;
};

}  // namespace orvanel::import::fbx
