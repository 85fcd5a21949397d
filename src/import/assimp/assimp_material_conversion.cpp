/*
 * Converts Assimp's materials into scene-graph materials. convertMaterials runs one
 * MaterialBuilder over them in order. build copies the name, lighting model, colours and scalars,
 * then applyTexture attaches the first texture of each slot. Embedded images come from the scene
 * through the shared TextureCache, and external ones through TextureLookup. An Error raised while
 * getting a texture becomes a notice and a path-only reference, not a failed conversion.
 */
#include "import/assimp/assimp_material_conversion.h"

#include <cstring>
#include <string>

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include "platform/error/error.h"
#include "platform/image/image_decoder.h"

namespace orvanel::import::assimp::detail {
namespace {

// A missing shading model counts as Blinn. Gouraud, flat, Oren-Nayar and Minnaert become Lambert,
// and both physically based modes become physicallyBased. Any unlisted mode falls back to Blinn.
sg::LightingModel lightingModel(const aiMaterial& material) {
  int mode = aiShadingMode_Blinn;
  if (material.Get(AI_MATKEY_SHADING_MODEL, mode) != AI_SUCCESS) {
    return sg::LightingModel::blinn;
  }
  switch (mode) {
    case aiShadingMode_Phong:
      return sg::LightingModel::phong;
    case aiShadingMode_Gouraud:
    case aiShadingMode_Flat:
    case aiShadingMode_OrenNayar:
    case aiShadingMode_Minnaert:
      return sg::LightingModel::lambert;
    case aiShadingMode_NoShading:
      return sg::LightingModel::constant;
    case aiShadingMode_PBR_BRDF:
    case aiShadingMode_CookTorrance:
      return sg::LightingModel::physicallyBased;
    default:
      return sg::LightingModel::blinn;
  }
}

// Returns nullopt when the key is absent, which lets build fall back from diffuse to base colour.
std::optional<sg::Color> color(const aiMaterial& material, const char* key, unsigned type,
                               unsigned index) {
  aiColor4D value;
  if (material.Get(key, type, index, value) != AI_SUCCESS) {
    return std::nullopt;
  }
  return sg::Color{value.r, value.g, value.b, value.a};
}

// Decal becomes clamp-to-border. Wrap and any unknown mode repeat.
sg::WrapMode wrapMode(int mode) {
  switch (mode) {
    case aiTextureMapMode_Clamp:
      return sg::WrapMode::clamp;
    case aiTextureMapMode_Mirror:
      return sg::WrapMode::mirror;
    case aiTextureMapMode_Decal:
      return sg::WrapMode::clampToBorder;
    default:
      return sg::WrapMode::repeat;
  }
}

// The image of an embedded texture, registered with `images` by its place in the scene's list:
// compressed file bytes when mHeight is 0, otherwise raw BGRA texels.
std::shared_ptr<image::TextureImage> embeddedImage(const aiScene& scene, const aiTexture& texture,
                                                   orvanel::import::TextureCache& images,
                                                   int maximumSide) {
  // Finds the texture's index by pointer. A texture not in the list gets index mNumTextures.
  std::size_t index = 0;
  while (index < scene.mNumTextures && scene.mTextures[index] != &texture) {
    ++index;
  }
  const std::string source = "Assimp embedded texture " + std::to_string(index);
  const std::string name = "*" + std::to_string(index);
  // With mHeight 0, mWidth is the byte length of compressed file data, which the cache decodes
  // under maximumSide.
  if (texture.mHeight == 0) {
    return images.embedded(
        source,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(texture.pcData),
                                      texture.mWidth),
        name, maximumSide);
  }
  // Raw texels are checked before the image is allocated: a 4096 by 16 texture with a 2048 limit
  // throws.
  if (texture.mWidth > static_cast<unsigned>(maximumSide) ||
      texture.mHeight > static_cast<unsigned>(maximumSide)) {
    throw Error("The embedded texture is larger than " + std::to_string(maximumSide) +
                " pixels per side.");
  }
  image::RgbaImage pixels(static_cast<int>(texture.mWidth), static_cast<int>(texture.mHeight));
  for (unsigned y = 0; y < texture.mHeight; ++y) {
    for (unsigned x = 0; x < texture.mWidth; ++x) {
      // Texels are rows of mWidth, top row first. Copying by channel name reorders Assimp's BGRA
      // texel into RGBA.
      const aiTexel& texel = texture.pcData[y * texture.mWidth + x];
      std::uint8_t* out = pixels.pixel(static_cast<int>(x), static_cast<int>(y));
      out[0] = texel.r;
      out[1] = texel.g;
      out[2] = texel.b;
      out[3] = texel.a;
    }
  }
  return images.pixels(source, std::move(pixels), name);
}

class MaterialBuilder {
 public:
  MaterialBuilder(const aiScene& scene, import::detail::TextureLookup& textures,
                  orvanel::import::TextureCache& images,
                  std::vector<import::TextureNotice>& notices, int maximumSide)
      : scene_(scene),
        textures_(textures),
        images_(images),
        notices_(notices),
        maximumSide_(maximumSide) {}

  // Puts the first texture of `type` on `property`; true when the material names one.
  bool applyTexture(const aiMaterial& material, aiTextureType type,
                    sg::MaterialProperty& property) {
    if (material.GetTextureCount(type) == 0) {
      return false;
    }
    aiString path;
    // A failed query or an empty path counts as no texture, so the caller may try its fallback
    // type.
    if (material.GetTexture(type, 0, &path) != AI_SUCCESS || path.length == 0) {
      return false;
    }
    std::string pathText(path.C_Str());
    sg::MaterialImage image;
    try {
      // Paths Assimp resolves to an embedded texture are taken from the scene, and only other
      // paths go through the lookup.
      if (const aiTexture* embedded = scene_.GetEmbeddedTexture(path.C_Str())) {
        image.image = embeddedImage(scene_, *embedded, images_, maximumSide_);
      } else {
        image.sourcePath = pathText;
        image.image = textures_.load(pathText);
      }
    } catch (const Error& error) {
      notices_.push_back({pathText, error.description()});
      image.image = nullptr;
      image.sourcePath = pathText;
    }
    property.contents = std::move(image);
    // An absent or negative UV source leaves the property's mapping channel as it was.
    int channel = 0;
    if (material.Get(AI_MATKEY_UVWSRC(type, 0), channel) == AI_SUCCESS && channel >= 0) {
      property.mappingChannel = channel;
    }
    // A missing U or V mode resets that axis to repeat instead of keeping the property's earlier
    // value.
    int mode = aiTextureMapMode_Wrap;
    if (material.Get(AI_MATKEY_MAPPINGMODE_U(type, 0), mode) == AI_SUCCESS) {
      property.wrapS = wrapMode(mode);
    } else {
      property.wrapS = sg::WrapMode::repeat;
    }
    if (material.Get(AI_MATKEY_MAPPINGMODE_V(type, 0), mode) == AI_SUCCESS) {
      property.wrapT = wrapMode(mode);
    } else {
      property.wrapT = sg::WrapMode::repeat;
    }
    return true;
  }

  std::shared_ptr<sg::Material> build(const aiMaterial& source) {
    auto material = sg::Material::make();
    aiString name;
    if (source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) {
      material->name = std::string(name.C_Str());
    }
    material->lightingModel = lightingModel(source);
    // Diffuse colour wins over base colour. Emission and specular have their alpha forced to 1.
    if (auto diffuse = color(source, AI_MATKEY_COLOR_DIFFUSE)) {
      material->diffuse.contents = *diffuse;
    } else if (auto base = color(source, AI_MATKEY_BASE_COLOR)) {
      material->diffuse.contents = *base;
    }
    if (auto emission = color(source, AI_MATKEY_COLOR_EMISSIVE)) {
      material->emission.contents = emission->withAlpha(1.0);
    }
    if (auto specular = color(source, AI_MATKEY_COLOR_SPECULAR)) {
      material->specular.contents = specular->withAlpha(1.0);
    }
    float opacity = 1.0f;
    // Opacity outside 0 to 1 is ignored, and shininess of 0 or below keeps the material's default.
    if (source.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity >= 0.0f &&
        opacity <= 1.0f) {
      material->transparency = opacity;
    }
    float shininess = 0.0f;
    if (source.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && shininess > 0.0f) {
      material->shininess = shininess;
    }
    int twoSided = 0;
    if (source.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS && twoSided != 0) {
      material->isDoubleSided = true;
    }
    // The base colour and height textures are tried only when the diffuse and normal slots name
    // none. A named texture that failed to load still counts as named.
    if (!applyTexture(source, aiTextureType_DIFFUSE, material->diffuse)) {
      applyTexture(source, aiTextureType_BASE_COLOR, material->diffuse);
    }
    if (!applyTexture(source, aiTextureType_NORMALS, material->normal)) {
      applyTexture(source, aiTextureType_HEIGHT, material->normal);
    }
    // OBJ and DAE texture coordinates run up the image (Assimp turns them to run down it), and
    // so do the green channels of their normal maps, OpenGL style.
    material->normalMapGreen = sg::NormalMapGreen::up;
    // These slots have no fallback type. A material naming none leaves each property without a
    // texture.
    applyTexture(source, aiTextureType_EMISSIVE, material->emission);
    applyTexture(source, aiTextureType_SPECULAR, material->specular);
    applyTexture(source, aiTextureType_OPACITY, material->transparent);
    applyTexture(source, aiTextureType_AMBIENT_OCCLUSION, material->ambientOcclusion);
    applyTexture(source, aiTextureType_DIFFUSE_ROUGHNESS, material->roughness);
    applyTexture(source, aiTextureType_METALNESS, material->metalness);
    return material;
  }

 private:
  const aiScene& scene_;
  orvanel::import::detail::TextureLookup& textures_;
  orvanel::import::TextureCache& images_;
  std::vector<import::TextureNotice>& notices_;
  int maximumSide_;
};

}  // namespace

std::vector<std::shared_ptr<sg::Material>> convertMaterials(
    const aiScene& scene, import::detail::TextureLookup& textures, import::TextureCache& images,
    std::vector<import::TextureNotice>& notices, int maximumTextureSide) {
  // The builder keeps references to the scene, lookup, cache and notices, so all of them must
  // outlive the loop.
  MaterialBuilder builder(scene, textures, images, notices, maximumTextureSide);
  std::vector<std::shared_ptr<sg::Material>> materials;
  materials.reserve(scene.mNumMaterials);
  // Result index i matches Assimp material index i, the index meshes use to name their material.
  for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
    materials.push_back(builder.build(*scene.mMaterials[i]));
  }
  return materials;
}

}  // namespace orvanel::import::assimp::detail
