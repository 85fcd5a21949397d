#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// One material input: a value (colour or number in x) when the file gives one, and a texture.
struct MaterialMap {
  glm::dvec4 value{0.0, 0.0, 0.0, 1.0};
  bool hasValue = false;
  std::optional<std::size_t> texture;
};

/// The classic FBX (Lambert/Phong) inputs.
struct MaterialFbxMaps {
  MaterialMap diffuseColor;
  MaterialMap diffuseFactor;
  MaterialMap specularColor;
  MaterialMap emissionColor;
  MaterialMap emissionFactor;
  MaterialMap transparencyFactor;
  MaterialMap transparencyColor;
  MaterialMap normalMap;
  MaterialMap bump;
};

/// The physically based inputs, filled from physically based property sets (3ds Max physical
/// materials, and Blender-written materials when read as physically based).
struct MaterialPbrMaps {
  MaterialMap baseColor;
  MaterialMap roughness;
  MaterialMap metalness;
  MaterialMap normalMap;
  MaterialMap emissionColor;
  MaterialMap emissionFactor;
  MaterialMap ambientOcclusion;
  MaterialMap specularColor;
  MaterialMap opacity;
};

/// A texture connected to a material, with the material property it is connected to ("" when
/// connected to the material as a whole).
struct MaterialTexture {
  std::string propertyName;
  std::size_t texture = 0;
};

struct Material {
  std::uint32_t elementId = 0;
  std::string name;
  MaterialFbxMaps fbx;
  MaterialPbrMaps pbr;
  std::vector<MaterialTexture> textures;
};

}  // namespace orvanel::import::fbx
