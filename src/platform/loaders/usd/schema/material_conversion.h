#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/loaders/usd/stage/stage.h"
#include "platform/scene/material.h"

namespace orvanel::loaders::usd {

/// Turns Material prims whose surface is a UsdPreviewSurface into physically based materials:
/// diffuse, emissive, metallic, roughness, opacity, normal and occlusion inputs, each a value or
/// a UsdUVTexture (file, wrap modes, scale, the st primvar it reads and a UsdTransform2d).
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
  void applyTexture(const StagePrim& texture, sg::MaterialProperty& property);

  const Stage& stage_;
  ImageLoader loadImage_;
  std::map<Path, std::shared_ptr<sg::Material>> materials_;
};

}  // namespace orvanel::loaders::usd
