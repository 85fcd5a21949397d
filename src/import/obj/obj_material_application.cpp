// The prepared MTL definitions written onto the materials of the scene loaded from the OBJ file.
#include <algorithm>
#include <functional>
#include <set>

#include "import/common/texture_file_loader.h"
#include "import/obj/obj_material_library.h"
#include "import/obj/obj_material_library_reader.h"
#include "import/obj/obj_resource_confinement.h"
#include "platform/image/image_decoder.h"
#include "platform/scene/scene.h"

namespace orvanel::import::obj {
namespace {

// The texture notices of one application, each texture path once.
class TextureNotices {
 public:
  void add(const std::string& texturePath, const std::string& reason) {
    if (std::none_of(notices_.begin(), notices_.end(),
                     [&](const auto& notice) { return notice.texturePath == texturePath; })) {
      notices_.push_back({texturePath, reason});
    }
  }
  std::vector<import::TextureNotice> take() { return std::move(notices_); }

 private:
  std::vector<import::TextureNotice> notices_;
};

// The texture at `filePath`, opened below its allowed root without following links, and decoded; a
// texture that cannot be opened that way, read or decoded stays a reference to its file (drawn
// untextured) with a notice, since applying material definitions never fails.
sg::MaterialImage imageReference(const std::filesystem::path& filePath,
                                 const std::vector<std::filesystem::path>& allowedRoots,
                                 orvanel::import::TextureCache& images, int maximumTextureSide,
                                 TextureNotices& notices) {
  std::string failure;
  // The file is opened again when the image is decoded, after this call: the opener keeps
  // copies of what it needs.
  sg::MaterialImage image = loadTextureFile(
      images, [filePath, allowedRoots] { return detail::openResource(filePath, allowedRoots); },
      filePath, maximumTextureSide, &failure);
  if (!image.image) {
    notices.add(filePath.filename().string(), failure);
  }
  return image;
}

// Calls `body` once with every distinct material of the geometry below the scene's root node.
void forEachMaterial(sg::Scene& scene, const std::function<void(sg::Material&)>& body) {
  std::set<const sg::Material*> handled;
  scene.rootNode()->enumerateChildNodes([&](sg::Node& node, bool&) {
    if (!node.geometry()) {
      return;
    }
    for (const std::shared_ptr<sg::Material>& material : node.geometry()->materials()) {
      if (material && handled.insert(material.get()).second) {
        body(*material);
      }
    }
  });
}

// The definition of `material` in `definitions` (by its name as the libraries write names), or
// null.
template <typename Definition>
const Definition* definitionOf(const sg::Material& material,
                               const std::map<std::string, Definition>& definitions) {
  if (!material.name) {
    return nullptr;
  }
  const auto found = definitions.find(libraryMaterialName(*material.name));
  return found == definitions.end() ? nullptr : &found->second;
}

sg::Color opaque(const glm::dvec3& color) {
  return sg::Color{{color.r, color.g, color.b, 1.0}};
}

sg::MaterialProperty& propertyOf(sg::Material& material, SurfaceSlot slot) {
  switch (slot) {
    case SurfaceSlot::diffuse:
      return material.diffuse;
    case SurfaceSlot::specular:
      return material.specular;
    case SurfaceSlot::transparent:
      return material.transparent;
    case SurfaceSlot::emission:
      return material.emission;
    case SurfaceSlot::normal:
      break;
  }
  return material.normal;
}

}  // namespace

std::vector<import::TextureNotice> applySurfaces(const Prepared& prepared, sg::Scene& scene,
                                                 orvanel::import::TextureCache& images,
                                                 int maximumTextureSide) {
  TextureNotices notices;
  if (prepared.surfaces.empty()) {
    return notices.take();
  }
  forEachMaterial(scene, [&](sg::Material& material) {
    const SurfaceDefinition* found = definitionOf(material, prepared.surfaces);
    if (found == nullptr) {
      return;
    }
    const SurfaceDefinition& surface = *found;
    for (const auto& [keyword, path] : surface.missingTextures) {
      notices.add(path, kNotFoundReason);
    }
    if (surface.illumination) {
      material.lightingModel = *surface.illumination == 0   ? sg::LightingModel::constant
                               : *surface.illumination == 2 ? sg::LightingModel::phong
                                                            : sg::LightingModel::lambert;
    }
    if (surface.diffuse) {
      material.diffuse.contents = opaque(*surface.diffuse);
    }
    if (surface.specular) {
      material.specular.contents = opaque(*surface.specular);
    }
    if (surface.shininess && *surface.shininess > 0.0) {
      material.shininess = *surface.shininess;
    }
    if (surface.opacity && *surface.opacity >= 0.0 && *surface.opacity <= 1.0) {
      material.transparency = *surface.opacity;
    }
    for (const auto& [slot, texture] : surface.textures) {
      sg::MaterialProperty& property = propertyOf(material, slot);
      property.wrapS = property.wrapT =
          texture.clamped ? sg::WrapMode::clamp : sg::WrapMode::repeat;
      property.mappingChannel = 0;
      // The diffuse, emission and normal maps are read by `apply`.
      if (slot == SurfaceSlot::specular || slot == SurfaceSlot::transparent) {
        property.contents = imageReference(texture.path, prepared.allowedRoots, images,
                                           maximumTextureSide, notices);
      }
    }
  });
  return notices.take();
}

std::vector<import::TextureNotice> apply(const Prepared& prepared, sg::Scene& scene,
                                         orvanel::import::TextureCache& images,
                                         int maximumTextureSide) {
  TextureNotices notices;
  if (prepared.materials.empty()) {
    return notices.take();
  }
  forEachMaterial(scene, [&](sg::Material& material) {
    const MaterialDefinition* definition = definitionOf(material, prepared.materials);
    if (definition == nullptr) {
      return;
    }
    const MaterialDefinition& d = *definition;
    const double s = std::max({d.emission.r, d.emission.g, d.emission.b, 1.0});
    material.emission.contents =
        sg::Color{d.emission.r / s, d.emission.g / s, d.emission.b / s, 1.0};
    material.emission.intensity = s;
    material.lightingModel = sg::LightingModel::physicallyBased;
    const auto image = [&](const std::filesystem::path& filePath) {
      return imageReference(filePath, prepared.allowedRoots, images, maximumTextureSide, notices);
    };
    if (d.diffusePath) {
      material.diffuse.contents = image(*d.diffusePath);
    }
    if (d.normalPath) {
      material.normal.contents = image(*d.normalPath);
      // OBJ texture coordinates run up the image (the reader turns them to run down it), and so
      // do the green channels of the normal maps MTL files name, OpenGL style.
      material.normalMapGreen = sg::NormalMapGreen::up;
    }
    if (d.roughnessPath) {
      material.roughness.contents = image(*d.roughnessPath);
    }
    if (d.metalnessPath) {
      material.metalness.contents = image(*d.metalnessPath);
    }
    if (d.emissionPath) {
      material.emission.contents = image(*d.emissionPath);
    }
  });
  return notices.take();
}

}  // namespace orvanel::import::obj
