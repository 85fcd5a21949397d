// SceneKitOBJMaterialNormalization::apply: the prepared MTL definitions written onto the
// materials of the scene loaded from the OBJ file.
#include <algorithm>
#include <set>

#include "import/scene_kit_obj_material_normalization.h"
#include "import/texture_file_loader.h"
#include "platform/scene/scene.h"

namespace orvanel {
namespace {

// The texture at `url`, decoded; a texture that cannot be read or decoded stays a reference to
// its file (drawn untextured), since applying material definitions never fails.
sg::MaterialImage imageReference(const std::filesystem::path& url) {
  return loadTextureFile(url);
}

}  // namespace

void SceneKitOBJMaterialNormalization::apply(const Prepared& prepared, sg::Scene& scene) {
  if (prepared.materials.empty()) {
    return;
  }
  std::set<const sg::Material*> handled;
  scene.rootNode()->enumerateChildNodes([&](sg::Node& node, bool&) {
    if (!node.geometry()) {
      return;
    }
    for (const std::shared_ptr<sg::Material>& material : node.geometry()->materials()) {
      if (!material || !handled.insert(material.get()).second || !material->name) {
        continue;
      }
      const auto definition = prepared.materials.find(*material->name);
      if (definition == prepared.materials.end()) {
        continue;
      }
      const MaterialDefinition& d = definition->second;
      const double s = std::max({d.emission.r, d.emission.g, d.emission.b, 1.0});
      material->emission.contents =
          sg::Color{d.emission.r / s, d.emission.g / s, d.emission.b / s, 1.0};
      material->emission.intensity = s;
      material->lightingModel = sg::LightingModel::physicallyBased;
      if (d.diffuseURL) {
        material->diffuse.contents = imageReference(*d.diffuseURL);
      }
      if (d.normalURL) {
        material->normal.contents = imageReference(*d.normalURL);
      }
      if (d.roughnessURL) {
        material->roughness.contents = imageReference(*d.roughnessURL);
      }
      if (d.metalnessURL) {
        material->metalness.contents = imageReference(*d.metalnessURL);
      }
      if (d.emissionURL) {
        material->emission.contents = imageReference(*d.emissionURL);
      }
    }
  });
}

}  // namespace orvanel
