#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/loaders/usd/schema/texture_output_mapping.h"
#include "platform/loaders/usd/stage/stage.h"
#include "platform/scene/material.h"

namespace orvanel::loaders::usd {

/// Turns Material prims whose surface is a UsdPreviewSurface into physically based materials:
/// diffuse, emissive, metallic, roughness, opacity, normal and occlusion inputs, each a value or
/// a UsdUVTexture (file, wrap modes, the output connected, scale and bias, source colour space,
/// the st primvar it reads and a UsdTransform2d). A texture whose output differs from its image
/// as the renderer samples it gets an image of its own with the output baked in (shared between
/// materials that read it alike).
class MaterialConverter {
 public:
  /// Loads the image of an asset path written in a layer (notices are the loader's business).
  using ImageLoader =
      std::function<sg::MaterialImage(const std::string& anchorLayer, const std::string& path)>;

  MaterialConverter(const Stage& stage, ImageLoader loadImage);

  /// The material of the Material prim at `path` (made once), or null when the prim is no
  /// material.
  std::shared_ptr<sg::Material> material(const Path& path);
  /// The texture-coordinate primvar the material's textures read ("st" when none says).
  std::string texcoordPrimvar(const Path& path) const;

 private:
  // A decoded image and what is baked into it.
  struct MappedImageKey {
    std::shared_ptr<const image::RgbaImage> image;
    int channel;
    std::array<double, 8> scaleAndBias;
    int encoding;
    int layout;
    friend auto operator<=>(const MappedImageKey&, const MappedImageKey&) = default;
  };

  void applyTexture(const StagePrim& texture, const std::string& output,
                    sg::MaterialProperty& property, TextureSlotLayout layout);
  TextureOutputMapping outputMapping(const StagePrim& texture, const std::string& output,
                                     const std::optional<std::string>& colorSpace,
                                     TextureSlotLayout layout) const;
  sg::MaterialImage mappedImage(sg::MaterialImage image, const TextureOutputMapping& mapping,
                                TextureSlotLayout layout);

  const Stage& stage_;
  ImageLoader loadImage_;
  std::map<Path, std::shared_ptr<sg::Material>> materials_;
  std::map<MappedImageKey, std::shared_ptr<const image::RgbaImage>> mappedImages_;
};

}  // namespace orvanel::loaders::usd
