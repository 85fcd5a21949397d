/*
 * Converts glTF materials into scene-graph materials, one per material index, each made on its
 * first request and cached, plus a default material made lazily and shared. A conversion runs
 * fixed steps in order: base colour, metal-roughness, normal and occlusion, emission, then alpha
 * mode, which takes the alpha that the base colour step returns. Every texture goes through
 * assignTexture. It resolves the image and sampler from the tinygltf model and reads
 * KHR_texture_transform from the material's object in the raw manifest. Plain factor colours are
 * sRGB-encoded by srgbFromLinear, while factors multiplied with a texture stay linear.
 */
#include "import/gltf/gltf_material_converter.h"

#include <cmath>
#include <tuple>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "import/gltf/tiny_gltf_config.h"

namespace orvanel::import::gltf::detail {
namespace {

// Maps a sampler wrap code to a scene-graph wrap mode; every code other than clamp-to-edge and
// mirrored-repeat, unknown ones included, gives repeat.
sg::WrapMode wrapMode(int glWrap) {
  switch (glWrap) {
    case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE:
      return sg::WrapMode::clamp;
    case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT:
      return sg::WrapMode::mirror;
    default:
      return sg::WrapMode::repeat;
  }
}

// A sampler's magnification filter; without one, linear.
sg::FilterMode magnificationFilter(int glFilter) {
  // Only NEAREST gives nearest; every other code gives linear, mipmapped and unknown codes
  // included.
  return glFilter == TINYGLTF_TEXTURE_FILTER_NEAREST ? sg::FilterMode::nearest
                                                     : sg::FilterMode::linear;
}

// A sampler's minification filter, as the filter within a level and the filter between levels
// (none: the full-size level alone); without one, linear within and between levels.
std::pair<sg::FilterMode, sg::FilterMode> minificationFilter(int glFilter) {
  using sg::FilterMode;
  // Each mipmapped code names the in-level filter first and the between-level filter second, e.g.
  // NEAREST_MIPMAP_LINEAR gives {nearest, linear}; LINEAR_MIPMAP_LINEAR and unknown codes both
  // reach the default.
  switch (glFilter) {
    case TINYGLTF_TEXTURE_FILTER_NEAREST:
      return {FilterMode::nearest, FilterMode::none};
    case TINYGLTF_TEXTURE_FILTER_LINEAR:
      return {FilterMode::linear, FilterMode::none};
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST:
      return {FilterMode::nearest, FilterMode::nearest};
    case TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST:
      return {FilterMode::linear, FilterMode::nearest};
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR:
      return {FilterMode::nearest, FilterMode::linear};
    default:
      return {FilterMode::linear, FilterMode::linear};
  }
}

// Falls back in each failing case: a null or non-object `object`, a missing key, a value that is
// not a number, or a value that is not finite. Callers therefore need no checks of their own.
double number(const nlohmann::json* object, const char* key, double fallback) {
  if (object == nullptr || !object->is_object()) {
    return fallback;
  }
  const auto member = object->find(key);
  if (member == object->end() || !member->is_number()) {
    return fallback;
  }
  const double value = member->get<double>();
  return std::isfinite(value) ? value : fallback;
}

// Lookup that tolerates null: a null or non-object input gives null, so calls chain as
// member(member(json, "a"), "b") and stop at the first missing level.
const nlohmann::json* member(const nlohmann::json* object, const char* key) {
  if (object == nullptr || !object->is_object()) {
    return nullptr;
  }
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

double finiteOr(double value, double fallback) {
  return std::isfinite(value) ? value : fallback;
}

// NaN and infinities become 0 before the clamp, so clamp01(NaN) is 0, clamp01(2.5) is 1 and
// clamp01(-3) is 0.
double clamp01(double value) {
  return std::clamp(finiteOr(value, 0.0), 0.0, 1.0);
}

// A missing red, green or blue component counts as 1 and a missing alpha as `fallbackAlpha`.
// Colour components are sRGB-encoded, while alpha is only clamped to 0...1; e.g. {0.5} gives about
// (0.735, 1, 1, fallbackAlpha).
sg::Color srgbColor(const std::vector<double>& linear, double fallbackAlpha) {
  const auto at = [&](std::size_t i, double fallback) {
    return i < linear.size() ? linear[i] : fallback;
  };
  return {srgbFromLinear(at(0, 1.0)), srgbFromLinear(at(1, 1.0)), srgbFromLinear(at(2, 1.0)),
          clamp01(at(3, fallbackAlpha))};
}

// KHR_texture_transform: uv' = T(offset) · R(rotation) · S(scale) · uv, with glTF's rotation
// sense (a positive angle turns the texture counter-clockwise in uv space).
glm::dmat4 textureTransform(const nlohmann::json* transform) {
  // A null or non-object transform gives the identity, so the texture is mapped unchanged.
  glm::dmat4 matrix(1.0);
  if (transform == nullptr || !transform->is_object()) {
    return matrix;
  }
  // The defaults are no offset and unit scale; an offset or scale that is not an array of exactly
  // two numbers is ignored and keeps its default.
  glm::dvec2 offset(0.0), scale(1.0);
  if (const auto* o = member(transform, "offset");
      o && o->is_array() && o->size() == 2 && (*o)[0].is_number() && (*o)[1].is_number()) {
    offset = {(*o)[0].get<double>(), (*o)[1].get<double>()};
  }
  if (const auto* s = member(transform, "scale");
      s && s->is_array() && s->size() == 2 && (*s)[0].is_number() && (*s)[1].is_number()) {
    scale = {(*s)[0].get<double>(), (*s)[1].get<double>()};
  }
  // The rotation is taken in radians; a missing or non-finite value counts as 0.
  const double rotation = number(transform, "rotation", 0.0);
  const double c = std::cos(rotation), s = std::sin(rotation);
  // glm indexes [column][row], so these writes put (c, s) in the first row and (-s, c) in the
  // second, giving u' = c·u + s·v and v' = -s·u + c·v.
  glm::dmat4 rotate(1.0);
  rotate[0][0] = c;
  rotate[0][1] = -s;
  rotate[1][0] = s;
  rotate[1][1] = c;
  // For a uv column vector the scale acts first, then the rotation, then the offset. With offset
  // (0.5, 0), scale (2, 2) and no rotation, uv (1, 1) maps to (2.5, 2).
  matrix = glm::translate(glm::dmat4(1.0), glm::dvec3(offset, 0.0)) * rotate *
           glm::scale(glm::dmat4(1.0), glm::dvec3(scale, 1.0));
  // Finite inputs can still overflow, e.g. a huge scale. Any non-finite entry makes the whole
  // result the identity rather than a non-finite matrix.
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      if (!std::isfinite(matrix[col][row])) {
        return glm::dmat4(1.0);
      }
    }
  }
  return matrix;
}

}  // namespace

// The piecewise sRGB curve uses a linear segment up to 0.0031308, which gives 0.04045 there, and
// the power curve above it; e.g. 0.5 encodes to about 0.735. Non-finite and non-positive inputs
// give 0.
double srgbFromLinear(double linear) {
  linear = finiteOr(linear, 0.0);
  if (linear <= 0.0) {
    return 0.0;
  }
  if (linear <= 0.0031308) {
    return 12.92 * linear;
  }
  // Values of 1 and above pass through unchanged, so 1 stays 1 and 3 stays 3 rather than being
  // clamped, which keeps bright emission factors.
  if (linear >= 1.0) {
    return linear;
  }
  return 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// materials_ starts with one empty slot per glTF material; material() fills each slot on its first
// request.
GltfMaterialConverter::GltfMaterialConverter(
    const tinygltf::Model& model, const nlohmann::json& manifest,
    std::filesystem::path resourceFolder, std::vector<std::shared_ptr<image::TextureImage>> images)
    : model_(model),
      manifest_(manifest),
      resourceFolder_(std::move(resourceFolder)),
      materials_(model.materials.size()),
      images_(std::move(images)) {
  // Padding with nulls, or trimming, to the model's image count lets assignTexture index images_
  // with any texture source that passes its bound check against model.images.
  images_.resize(model.images.size());
}

// Returns null when the manifest has no "materials" array or `index` lies outside it. The convert
// steps then receive null, and every JSON lookup falls back, so only the tinygltf model data is
// used.
const nlohmann::json* GltfMaterialConverter::materialJson(int index) const {
  const nlohmann::json* materials = member(&manifest_, "materials");
  if (materials == nullptr || !materials->is_array() || index < 0 ||
      static_cast<std::size_t>(index) >= materials->size()) {
    return nullptr;
  }
  return &(*materials)[static_cast<std::size_t>(index)];
}

// An out-of-range index, including -1, gives the default material. It is built once and then
// returned as the same object, with roughness and metalness 1 and every alpha ignored.
std::shared_ptr<sg::Material> GltfMaterialConverter::material(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= materials_.size()) {
    if (!defaultMaterial_) {
      defaultMaterial_ = sg::Material::make();
      defaultMaterial_->lightingModel = sg::LightingModel::physicallyBased;
      defaultMaterial_->roughness.contents = 1.0;
      defaultMaterial_->metalness.contents = 1.0;
      defaultMaterial_->ignoresAlpha = true;  // the default material is OPAQUE
    }
    return defaultMaterial_;
  }
  // The slot is a reference into materials_, so the converted material is stored in place. Later
  // calls return that same object, and so primitives with the same material index share one
  // material.
  auto& slot = materials_[static_cast<std::size_t>(index)];
  if (!slot) {
    slot = convert(index);
  }
  return slot;
}

void GltfMaterialConverter::assignTexture(sg::MaterialProperty& property, int textureIndex,
                                          int texCoord, const nlohmann::json* textureInfo) {
  // An out-of-range texture index returns before any write, so `property` keeps whatever it held
  // and callers that test property.image() find no image.
  if (textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= model_.textures.size()) {
    return;
  }
  const tinygltf::Texture& texture = model_.textures[static_cast<std::size_t>(textureIndex)];
  sg::MaterialImage image;
  // The image reference is stored even when images_ holds null for it, because the pixels could
  // not be decoded. A source path is recorded only for URI files, joined onto resourceFolder_;
  // images with no URI or a data URI get none.
  if (texture.source >= 0 && static_cast<std::size_t>(texture.source) < model_.images.size()) {
    const auto source = static_cast<std::size_t>(texture.source);
    const tinygltf::Image& gltfImage = model_.images[source];
    image.image = images_[source];
    if (!gltfImage.uri.empty() && !tinygltf::IsDataURI(gltfImage.uri)) {
      image.sourcePath = (resourceFolder_ / gltfImage.uri).string();
    }
  }
  property.contents = image;
  // A negative texCoord counts as set 0.
  property.mappingChannel = std::max(texCoord, 0);
  // A valid sampler sets wrap and all three filters. Without one, only the wrap modes are reset to
  // repeat and the filters keep the values already in `property`.
  if (texture.sampler >= 0 && static_cast<std::size_t>(texture.sampler) < model_.samplers.size()) {
    const tinygltf::Sampler& sampler = model_.samplers[static_cast<std::size_t>(texture.sampler)];
    property.wrapS = wrapMode(sampler.wrapS);
    property.wrapT = wrapMode(sampler.wrapT);
    std::tie(property.minificationFilter, property.mipFilter) =
        minificationFilter(sampler.minFilter);
    property.magnificationFilter = magnificationFilter(sampler.magFilter);
  } else {
    property.wrapS = sg::WrapMode::repeat;
    property.wrapT = sg::WrapMode::repeat;
  }
  // The extension is looked up in the texture-info JSON, which may be null. Its texCoord overrides
  // the primitive's set only when it is an unsigned integer, so -1 or 1.5 leave the earlier
  // channel in place.
  const nlohmann::json* transform =
      member(member(textureInfo, "extensions"), "KHR_texture_transform");
  if (transform != nullptr) {
    property.contentsTransform = textureTransform(transform);
    if (const auto* coordinate = member(transform, "texCoord");
        coordinate && coordinate->is_number_unsigned()) {
      property.mappingChannel = coordinate->get<int>();
    }
  }
}

// imageChannels is indexed [column][row], so setting column `channel` to 1 in rows 0 to 2 makes
// red, green and blue each read that input channel. For channel 2, a texel (0.1, 0.6, 0.9, 1)
// reads as (0.9, 0.9, 0.9, 1).
void GltfMaterialConverter::selectChannel(sg::MaterialProperty& property, int channel) {
  // Red, green and blue all read the chosen channel; alpha is opaque.
  property.imageChannels = glm::dmat4(0.0);
  for (int row = 0; row < 3; ++row) {
    property.imageChannels[channel][row] = 1.0;
  }
  property.imageOffset = {0.0, 0.0, 0.0, 1.0};
}

void GltfMaterialConverter::applyOcclusionStrength(sg::MaterialProperty& property,
                                                   double strength) {
  // After clamping, a strength of 1 leaves the default channel mapping untouched. With strength
  // 0.25, a red of 0 reads as 0.75 and a red of 1 as 1; strength 0 reads a constant 1, meaning no
  // occlusion.
  strength = clamp01(strength);
  if (strength == 1.0) {
    return;
  }
  // occlusion = 1 + strength * (red - 1), in red, green and blue; alpha opaque.
  property.imageChannels = glm::dmat4(0.0);
  for (int row = 0; row < 3; ++row) {
    property.imageChannels[0][row] = strength;
  }
  property.imageOffset = {1.0 - strength, 1.0 - strength, 1.0 - strength, 1.0};
}

std::shared_ptr<sg::Material> GltfMaterialConverter::convert(int index) {
  const tinygltf::Material& source = model_.materials[static_cast<std::size_t>(index)];
  const nlohmann::json* json = materialJson(index);

  auto material = sg::Material::make();
  if (!source.name.empty()) {
    material->name = source.name;
  }
  material->lightingModel = sg::LightingModel::physicallyBased;
  material->isDoubleSided = source.doubleSided;
  // This step must run before applyAlphaMode. The alpha it returns, the factor's fourth component
  // or 1 when the factor is shorter, becomes the transparency of BLEND and MASK materials.
  const sg::Color base = applyBaseColor(*material, source.pbrMetallicRoughness, json);
  applyMetalRoughness(*material, source.pbrMetallicRoughness, json);
  applyNormalAndOcclusion(*material, source, json);
  applyEmission(*material, source, json);
  applyAlphaMode(*material, source, base.alpha);
  return material;
}

sg::Color GltfMaterialConverter::applyBaseColor(sg::Material& material,
                                                const tinygltf::PbrMetallicRoughness& pbr,
                                                const nlohmann::json* json) {
  // Base colour: the factor, times the texture when there is one. glTF gives the factor in
  // linear light, which is how the renderer multiplies it with the decoded texture.
  const sg::Color base = srgbColor(pbr.baseColorFactor, 1.0);
  // The property is assigned only for a non-negative index; assignTexture still ignores indices
  // beyond the texture list.
  if (pbr.baseColorTexture.index >= 0) {
    assignTexture(material.diffuse, pbr.baseColorTexture.index, pbr.baseColorTexture.texCoord,
                  member(member(json, "pbrMetallicRoughness"), "baseColorTexture"));
  }
  // This tests whether assignTexture actually stored an image. An invalid texture index therefore
  // falls back to the plain colour branch.
  if (material.diffuse.image()) {
    const auto at = [&](std::size_t i) {
      return i < pbr.baseColorFactor.size() ? clamp01(pbr.baseColorFactor[i]) : 1.0;
    };
    // With a texture, the factor multiplies it in linear form, clamped to 0...1 and not
    // sRGB-encoded, with alpha 1. Without a texture, the colour is the encoded factor with alpha
    // forced to 1, and alpha is left to applyAlphaMode.
    material.diffuse.imageFactor = {at(0), at(1), at(2), 1.0};
  } else {
    material.diffuse.contents = base.withAlpha(1.0);
  }
  return base;
}

void GltfMaterialConverter::applyMetalRoughness(sg::Material& material,
                                                const tinygltf::PbrMetallicRoughness& pbr,
                                                const nlohmann::json* json) {
  // Metal and roughness: the factors, times the blue (metal) and green (roughness) channels of
  // the packed texture when it could be decoded.
  const double metallic = clamp01(pbr.metallicFactor);
  const double roughness = clamp01(pbr.roughnessFactor);
  // The scalar factors are written first, so they remain in effect when there is no texture or its
  // pixels could not be decoded.
  material.metalness.contents = metallic;
  material.roughness.contents = roughness;
  if (pbr.metallicRoughnessTexture.index < 0) {
    return;
  }
  const nlohmann::json* info =
      member(member(json, "pbrMetallicRoughness"), "metallicRoughnessTexture");
  sg::MaterialProperty packed;
  assignTexture(packed, pbr.metallicRoughnessTexture.index, pbr.metallicRoughnessTexture.texCoord,
                info);
  // Unlike base colour and emission, an image reference without decoded pixels is not used here,
  // and the plain factors stay.
  if (packed.image() && packed.image()->image) {
    // One image read twice: metalness from blue, roughness from green.
    material.metalness = packed;
    material.roughness = packed;
    selectChannel(material.metalness, 2);
    selectChannel(material.roughness, 1);
    material.metalness.imageFactor = {metallic, metallic, metallic, 1.0};
    material.roughness.imageFactor = {roughness, roughness, roughness, 1.0};
  }
}

void GltfMaterialConverter::applyNormalAndOcclusion(sg::Material& material,
                                                    const tinygltf::Material& source,
                                                    const nlohmann::json* json) {
  if (source.normalTexture.index >= 0) {
    assignTexture(material.normal, source.normalTexture.index, source.normalTexture.texCoord,
                  member(json, "normalTexture"));
    // A normal texture's scale becomes the property's intensity, and a non-finite scale counts as
    // 1.
    material.normal.intensity = finiteOr(source.normalTexture.scale, 1.0);
  }
  if (source.occlusionTexture.index >= 0) {
    assignTexture(material.ambientOcclusion, source.occlusionTexture.index,
                  source.occlusionTexture.texCoord, member(json, "occlusionTexture"));
    // A non-finite occlusion strength counts as 1, which leaves the texture's red channel as it
    // is.
    applyOcclusionStrength(material.ambientOcclusion,
                           finiteOr(source.occlusionTexture.strength, 1.0));
  }
}

void GltfMaterialConverter::applyEmission(sg::Material& material, const tinygltf::Material& source,
                                          const nlohmann::json* json) {
  // Emission: the factor, times the texture when there is one, times
  // KHR_materials_emissive_strength. A texture with the default factor (black) gives no light.
  const std::vector<double> emissive =
      source.emissiveFactor.size() == 3 ? source.emissiveFactor : std::vector<double>{0, 0, 0};
  // Without this texture, or when its index is invalid, emission is the plain factor colour set
  // below.
  if (source.emissiveTexture.index >= 0) {
    assignTexture(material.emission, source.emissiveTexture.index, source.emissiveTexture.texCoord,
                  member(json, "emissiveTexture"));
  }
  // With a texture, the factor multiplies it in linear form. It is floored at 0 but not clamped
  // above 1, so (2, 0, 0) doubles the red. Without a texture, the factor is sRGB-encoded; values
  // above 1 pass through srgbFromLinear unchanged.
  if (material.emission.image()) {
    const auto at = [&](std::size_t i) { return std::max(finiteOr(emissive[i], 0.0), 0.0); };
    material.emission.imageFactor = {at(0), at(1), at(2), 1.0};
  } else {
    material.emission.contents = srgbColor(emissive, 1.0).withAlpha(1.0);
  }
  // A missing extension, or a missing or non-number emissiveStrength, gives 1. A negative strength
  // is floored to 0, which turns emission off.
  const double strength =
      number(member(member(json, "extensions"), "KHR_materials_emissive_strength"),
             "emissiveStrength", 1.0);
  material.emission.intensity = std::max(strength, 0.0);
}

void GltfMaterialConverter::applyAlphaMode(sg::Material& material, const tinygltf::Material& source,
                                           double baseAlpha) {
  // Alpha: BLEND and MASK take the base colour's alpha, the factor's times the texture's times
  // the vertex colour's (the renderer multiplies the texture's and the vertices' in); MASK cuts
  // out what is below its cutoff and draws the rest opaque. OPAQUE ignores every alpha.
  if (source.alphaMode == "BLEND" || source.alphaMode == "MASK") {
    material.transparency = baseAlpha;
    material.transparencyMode = sg::TransparencyMode::aOne;
    material.blendMode = sg::BlendMode::alpha;
    if (source.alphaMode == "MASK") {
      // A non-finite cutoff counts as 0.5; alphaCutoff is set only for MASK, so BLEND materials
      // keep the property's default.
      material.alphaCutoff = finiteOr(source.alphaCutoff, 0.5);
    }
  } else {
    material.ignoresAlpha = true;
  }
}

}  // namespace orvanel::import::gltf::detail
