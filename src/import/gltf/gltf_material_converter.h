#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/material.h"

namespace tinygltf {
class Model;
struct Material;
struct PbrMetallicRoughness;
}  // namespace tinygltf

namespace orvanel::import::gltf::detail {

/// Turns the materials of a glTF document into scene-graph materials: metal-roughness with base
/// colour (factors times textures), emission (factor times texture, and
/// KHR_materials_emissive_strength), normal and occlusion maps, alpha modes (OPAQUE ignores
/// every alpha), double-sided faces, texture coordinate sets, samplers and KHR_texture_transform.
/// Factor colours, which glTF gives in linear light, are converted to sRGB. Images are shared
/// between the materials that use them.
class GltfMaterialConverter {
 public:
  /// `manifest` is the parsed manifest (for extension objects); `resourceFolder` is where
  /// relative image URIs were read from, recorded as the images' source paths; `images` are the
  /// decoded images by image index (null, or missing past the end, where none was decoded).
  GltfMaterialConverter(const tinygltf::Model& model, const nlohmann::json& manifest,
                        std::filesystem::path resourceFolder,
                        std::vector<std::shared_ptr<image::TextureImage>> images);

  /// The material for a primitive's material index; -1 (or an index past the list) gives the
  /// document's default material, one shared object.
  std::shared_ptr<sg::Material> material(int index);

 private:
  std::shared_ptr<sg::Material> convert(int index);
  // The steps of convert, each filling its properties of `material`; `json` is the material's
  // object in the manifest (null when there is none). The base colour step answers the base
  // colour, whose alpha the alpha mode takes.
  sg::Color applyBaseColor(sg::Material& material, const tinygltf::PbrMetallicRoughness& pbr,
                           const nlohmann::json* json);
  void applyMetalRoughness(sg::Material& material, const tinygltf::PbrMetallicRoughness& pbr,
                           const nlohmann::json* json);
  void applyNormalAndOcclusion(sg::Material& material, const tinygltf::Material& source,
                               const nlohmann::json* json);
  void applyEmission(sg::Material& material, const tinygltf::Material& source,
                     const nlohmann::json* json);
  void applyAlphaMode(sg::Material& material, const tinygltf::Material& source, double baseAlpha);
  // Fills `property` with the texture `textureIndex` (an image reference, even when its pixels
  // could not be decoded), its sampler, texture coordinate set and transform.
  void assignTexture(sg::MaterialProperty& property, int textureIndex, int texCoord,
                     const nlohmann::json* textureInfo);
  // Makes `property` read one channel of its image (0 red ... 2 blue) into red, green and blue,
  // when sampled: the renderer reads metalness and roughness from red, glTF packs them into blue
  // and green of one texture, which both properties share.
  void selectChannel(sg::MaterialProperty& property, int channel);
  // Applies an occlusion texture's strength (0...1) to its red channel, when sampled.
  void applyOcclusionStrength(sg::MaterialProperty& property, double strength);
  const nlohmann::json* materialJson(int index) const;

  const tinygltf::Model& model_;
  const nlohmann::json& manifest_;
  std::filesystem::path resourceFolder_;
  std::vector<std::shared_ptr<sg::Material>> materials_;
  std::vector<std::shared_ptr<image::TextureImage>> images_;
  std::shared_ptr<sg::Material> defaultMaterial_;
};

/// The sRGB encoding of a linear-light component (clamped to 0...1 first for the curve; values
/// above 1 keep their linear excess so that emission strengths survive).
double srgbFromLinear(double linear);

}  // namespace orvanel::import::gltf::detail
