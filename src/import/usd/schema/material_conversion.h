#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/usd/schema/shader_input_reader.h"
#include "import/usd/schema/texture_output_mapping.h"
#include "import/usd/stage/stage.h"
#include "platform/scene/material.h"

namespace orvanel::import::usd {

/// Turns Material prims into physically based materials. The surface is the first of
/// outputs:mtlx:surface, outputs:surface and the other outputs:*:surface that leads to a
/// UsdPreviewSurface or a MaterialX standard_surface or UsdPreviewSurface node. Its inputs become
/// diffuse, emission, metalness, roughness, opacity, normal and occlusion, each a value, a
/// texture (file, wrap modes, channel, scale and bias, colour space, coordinate transform) or a
/// primvar read per vertex (diffuse and opacity; the others take the reader's fallback);
/// unauthored inputs take the surface's defaults. A texture whose output differs from its image
/// as the renderer samples it gets an image of its own with the output baked in (shared between
/// materials that read it alike). A network with nodes that cannot be read gives a warning.
class MaterialConverter {
 public:
  /// Loads the image of an asset path written in a layer (notices are the loader's business).
  using ImageLoader =
      std::function<sg::MaterialImage(const std::string& anchorLayer, const std::string& path)>;

  MaterialConverter(const Stage& stage, ImageLoader loadImage);

  /// The material of the Material prim at `path` (made once), or null when the prim is no
  /// material.
  std::shared_ptr<sg::Material> material(const Path& path);
  /// What the material at `path` takes per vertex from primvars; null when nothing.
  const VertexColorInputs* vertexColors(const Path& path);
  /// The texture-coordinate primvar the material's textures read ("st" when none says).
  std::string texcoordPrimvar(const Path& path) const;
  /// One sentence per material whose network holds nodes that could not be read, in the order
  /// the materials were made.
  const std::vector<std::string>& warnings() const noexcept { return warnings_; }

 private:
  struct SurfaceInputs;

  std::optional<SurfaceInputs> surfaceInputs(const StagePrim& material);
  void readStandardSurface(const StagePrim& shader, SurfaceInputs& surface);
  void apply(const InputValue& value, sg::MaterialProperty& property, TextureSlotLayout layout);

  const Stage& stage_;
  ImageLoader loadImage_;
  ShaderInputReader inputs_;
  std::map<Path, std::shared_ptr<sg::Material>> materials_;
  std::map<Path, VertexColorInputs> vertexColors_;
  std::vector<std::string> warnings_;
};

}  // namespace orvanel::import::usd
