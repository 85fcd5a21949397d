#include "scene/surface_mode_materials.h"

#include "platform/scene/material.h"
#include "scene/scene_colors.h"

namespace orvanel {

std::shared_ptr<sg::Material> makeSurfaceModeMaterial(SurfaceMode mode) {
  auto material = sg::Material::make();
  switch (mode) {
    case SurfaceMode::untextured:
      material->diffuse.contents = sceneColor(image::NamedColor::systemGray);
      material->roughness.contents = 0.95;
      material->metalness.contents = 0.0;
      material->isDoubleSided = true;
      break;
    case SurfaceMode::transparent:
      material->diffuse.contents = sceneColor(image::NamedColor::tertiaryLabel);
      material->transparency = 0.38;
      material->blendMode = sg::BlendMode::alpha;
      material->isDoubleSided = true;
      material->writesToDepthBuffer = false;
      material->readsFromDepthBuffer = true;
      material->roughness.contents = 0.95;
      material->metalness.contents = 0.0;
      break;
    case SurfaceMode::mesh:
      material->diffuse.contents = sceneColor(image::NamedColor::black);
      material->lightingModel = sg::LightingModel::constant;
      material->emission.contents = sceneColor(image::NamedColor::black);
      material->fillMode = sg::FillMode::lines;
      material->isDoubleSided = true;
      break;
    case SurfaceMode::textured:
      break;
  }
  return material;
}

std::shared_ptr<sg::Material> makeDiagnosticMaterial(image::NamedColor roleColor) {
  auto material = sg::Material::make();
  sg::Color color = sceneColor(roleColor);
  material->lightingModel = sg::LightingModel::constant;
  material->diffuse.contents = color.withAlpha(0.72);
  material->emission.contents = color.withAlpha(0.18);
  material->isDoubleSided = true;
  return material;
}

}  // namespace orvanel
