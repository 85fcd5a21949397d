#include "import/fbx/fbx_material_builder.h"

#include "import/fbx/fbx_node_names.h"
#include "import/fbx/fbx_texture_path_resolver.h"
#include "platform/error/error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/relative_resource_path.h"
#include "platform/image/image_decoder.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace orvanel::import::fbx {

namespace {

sg::Color colorOf(const glm::dvec4& value, double alpha) {
  return {value.x, value.y, value.z, alpha};
}

double clampUnit(double value) {
  return std::clamp(value, 0.0, 1.0);
}

// Image bytes embedded in the file, and where they lie (which texture or video holds them).
struct EmbeddedContent {
  const std::vector<std::uint8_t>* bytes = nullptr;
  std::string source;
};

std::optional<EmbeddedContent> embeddedContent(const fbx::Scene& scene, std::size_t index) {
  const fbx::Texture& texture = scene.textures[index];
  if (!texture.content.empty()) {
    return EmbeddedContent{&texture.content, "fbx texture " + std::to_string(index)};
  }
  if (!texture.video) {
    return std::nullopt;
  }
  const fbx::Video& video = scene.videos[*texture.video];
  if (!video.content.empty()) {
    return EmbeddedContent{&video.content, "fbx video " + std::to_string(*texture.video)};
  }
  if (video.contentSource) {
    return EmbeddedContent{&scene.videos[*video.contentSource].content,
                           "fbx video " + std::to_string(*video.contentSource)};
  }
  return std::nullopt;
}

std::string textureDisplayName(const fbx::Texture& texture) {
  if (std::optional<std::string> name = stringFromFbx(texture.name)) {
    return *name;
  }
  const std::string last = fs::writtenFileName(texture.filename, {}).string();
  return last.empty() ? "unnamed texture" : last;
}

void applyFallbackDiffuse(sg::Material& material, const fbx::Mesh& mesh) {
  material.diffuse.contents =
      mesh.vertexColor.exists ? sg::Color::white() : sg::Color{0.65, 0.65, 0.65, 1.0};
  material.transparency = 1.0;
  material.blendMode = sg::BlendMode::replace;
}

// "FBX material '<material>' <slot> texture '<texture>' was not loaded: <reason>."
std::string unloadedTextureNotice(const std::string& materialDisplayName,
                                  const std::string& slotName, const fbx::Texture& texture,
                                  const std::string& reason) {
  return "FBX material '" + materialDisplayName + "' " + slotName + " texture '" +
         textureDisplayName(texture) + "' was not loaded: " + reason + ".";
}

// The image of embedded bytes: the texture's own, its video's, then those of its file textures
// `others`. Registered with the load's texture cache, which reads the header now and decodes
// each embedded content once when the load is complete. Sets `reason` when the bytes cannot be
// decoded.
std::optional<sg::MaterialImage> embeddedImage(const fbx::Scene& scene, std::size_t textureIndex,
                                               std::span<const std::size_t> others,
                                               const FbxBuildInputs& inputs, std::string& reason) {
  std::optional<EmbeddedContent> embedded = embeddedContent(scene, textureIndex);
  for (std::size_t i = 0; !embedded && i < others.size(); ++i) {
    embedded = embeddedContent(scene, others[i]);
  }
  if (!embedded) {
    return std::nullopt;
  }
  try {
    return sg::MaterialImage{
        inputs.images->embedded(embedded->source, *embedded->bytes,
                                textureDisplayName(scene.textures[textureIndex]),
                                inputs.maximumTextureSide),
        std::nullopt};
  } catch (const Error&) {
    reason = "embedded image data could not be decoded";
    return std::nullopt;
  }
}

// The image of the file the texture names (else one of its file textures `others` names),
// registered with the load's texture cache (each file decoded once when the load is complete).
// A file found whose pixels cannot be shown still names the contents, with a notice.
std::optional<sg::MaterialImage> fileImage(const fbx::Scene& scene, const fbx::Texture& texture,
                                           std::span<const std::size_t> others,
                                           const FbxBuildInputs& inputs,
                                           const std::string& slotName,
                                           const std::string& materialDisplayName,
                                           std::vector<std::string>* diagnostics) {
  std::optional<std::filesystem::path> path =
      resolvedPathForSingleTexture(texture, inputs.modelPath, inputs.assetDirectories);
  for (std::size_t i = 0; !path && i < others.size(); ++i) {
    path = resolvedPathForSingleTexture(scene.textures[others[i]], inputs.modelPath,
                                        inputs.assetDirectories);
  }
  if (!path) {
    return std::nullopt;
  }
  std::shared_ptr<image::TextureImage> decoded;
  try {
    decoded = inputs.images->file(
        [path = *path, modelPath = inputs.modelPath, folders = inputs.assetDirectories] {
          return openResolvedTextureFile(path, modelPath, folders);
        },
        path->filename().string(), inputs.maximumTextureSide);
  } catch (const Error&) {
  }
  if (!decoded && diagnostics) {
    // The file is named as the contents, but its pixels cannot be shown.
    diagnostics->push_back(unloadedTextureNotice(materialDisplayName, slotName, texture,
                                                 "the image file could not be decoded"));
  }
  return sg::MaterialImage{std::move(decoded), path->string()};
}

// Binds `image` to the property with the texture's wrap modes, mapping channel (the mesh's UV
// set the texture names, else the first) and contents transform.
void bindImage(sg::MaterialProperty& property, sg::MaterialImage image, const fbx::Texture& texture,
               const fbx::Mesh& mesh) {
  property.contents = std::move(image);
  property.wrapS =
      texture.wrapU == fbx::WrapMode::clamp ? sg::WrapMode::clamp : sg::WrapMode::repeat;
  property.wrapT =
      texture.wrapV == fbx::WrapMode::clamp ? sg::WrapMode::clamp : sg::WrapMode::repeat;
  property.mappingChannel = 0;
  if (!texture.uvSet.empty()) {
    for (std::size_t set = 0; set < mesh.uvSets.size(); ++set) {
      if (mesh.uvSets[set].name == texture.uvSet) {
        property.mappingChannel = static_cast<int>(set);
        break;
      }
    }
  }
  property.contentsTransform = glm::dmat4(1.0);
  if (texture.hasUvTransform) {
    const glm::dmat4& m = texture.uvToTexture;
    glm::dmat4 transform(1.0);
    transform[0] = glm::dvec4(m[0][0], m[0][1], 0.0, 0.0);
    transform[1] = glm::dvec4(m[1][0], m[1][1], 0.0, 0.0);
    transform[3] = glm::dvec4(m[3][0], m[3][1], 0.0, 1.0);
    property.contentsTransform = transform;
  }
}

// Binds the textures of one FBX material to the properties of its scene-graph material.
struct SlotTextures {
  const fbx::Scene& scene;
  const fbx::Mesh& mesh;
  const std::string& materialDisplayName;
  const FbxBuildInputs& inputs;
  std::vector<std::string>* diagnostics;

  bool operator()(sg::MaterialProperty& property, std::optional<std::size_t> texture,
                  const char* slotName) const {
    return applyTexture(property, texture, scene, mesh, slotName, materialDisplayName, inputs,
                        diagnostics);
  }
};

// The base colour: a texture (physically based, classic diffuse, else the material's first),
// else a colour value, else the fallback diffuse. Returns whether the fallback was used.
bool applyBaseColor(sg::Material& material, const fbx::Material& source,
                    const SlotTextures& apply) {
  const fbx::MaterialPbrMaps& pbr = source.pbr;
  const fbx::MaterialFbxMaps& classic = source.fbx;
  std::optional<std::size_t> baseTexture = pbr.baseColor.texture;
  if (!baseTexture) {
    baseTexture = classic.diffuseColor.texture;
  }
  if (!baseTexture && !source.textures.empty()) {
    baseTexture = source.textures.front().texture;
  }
  if (apply(material.diffuse, baseTexture, "BaseColor")) {
    return false;
  }
  if (pbr.baseColor.hasValue) {
    material.diffuse.contents = colorOf(pbr.baseColor.value, pbr.baseColor.value.w);
  } else if (classic.diffuseColor.hasValue) {
    material.diffuse.contents = colorOf(classic.diffuseColor.value, 1.0);
  } else {
    applyFallbackDiffuse(material, apply.mesh);
    return true;
  }
  return false;
}

// Emission: the physically based pair when it says anything, else the classic one.
void applyEmission(sg::Material& material, const fbx::Material& source, const SlotTextures& apply) {
  const fbx::MaterialPbrMaps& pbr = source.pbr;
  const fbx::MaterialFbxMaps& classic = source.fbx;
  const bool usePbrEmission = pbr.emissionColor.texture || pbr.emissionFactor.hasValue;
  const fbx::MaterialMap& emissionFactor =
      usePbrEmission ? pbr.emissionFactor : classic.emissionFactor;
  const fbx::MaterialMap& emissionColor =
      usePbrEmission ? pbr.emissionColor : classic.emissionColor;
  if (emissionFactor.hasValue && emissionFactor.value.x > 0.0) {
    if (!apply(material.emission, emissionColor.texture, "Emission") && emissionColor.hasValue) {
      material.emission.contents = colorOf(emissionColor.value, 1.0);
    }
    material.emission.intensity = emissionFactor.value.x;
  }
}

// Opacity: a texture, else the physically based value, else the classic transparency factor or
// colour.
void applyOpacity(sg::Material& material, const fbx::Material& source, const SlotTextures& apply) {
  const fbx::MaterialPbrMaps& pbr = source.pbr;
  const fbx::MaterialFbxMaps& classic = source.fbx;
  if (apply(material.transparent, pbr.opacity.texture, "Opacity")) {
    material.blendMode = sg::BlendMode::alpha;
  } else if (pbr.opacity.hasValue) {
    const double opacity = std::min(pbr.opacity.value.x, 1.0);
    if (opacity > 0.0 && opacity < 1.0) {
      material.transparency = opacity;
      material.blendMode = sg::BlendMode::alpha;
    } else if (!(opacity > 0.0)) {  // zero, negative or not a number
      material.transparency = 0.0;
      material.blendMode = sg::BlendMode::alpha;
    }
  } else {
    std::optional<double> opacity;
    if (classic.transparencyFactor.hasValue) {
      opacity = 1.0 - clampUnit(classic.transparencyFactor.value.x);
    } else if (classic.transparencyColor.hasValue) {
      const glm::dvec4& c = classic.transparencyColor.value;
      opacity = 1.0 - clampUnit((c.x + c.y + c.z) / 3.0);
    }
    if (opacity && *opacity < 1.0) {
      material.transparency = *opacity;
      material.blendMode = sg::BlendMode::alpha;
    }
  }
}

}  // namespace

bool applyTexture(sg::MaterialProperty& property, std::optional<std::size_t> textureIndex,
                  const fbx::Scene& scene, const fbx::Mesh& mesh, const std::string& slotName,
                  const std::string& materialDisplayName, const FbxBuildInputs& inputs,
                  std::vector<std::string>* diagnostics) {
  if (!textureIndex || *textureIndex >= scene.textures.size()) {
    return false;
  }
  const fbx::Texture& texture = scene.textures[*textureIndex];
  std::vector<std::size_t> others;
  for (std::size_t file : texture.fileTextures) {
    if (file != *textureIndex && file < scene.textures.size()) {
      others.push_back(file);
    }
  }

  // Embedded bytes first, then a file found for the texture.
  std::string reason = "image data or an external file could not be resolved";
  std::optional<sg::MaterialImage> image =
      embeddedImage(scene, *textureIndex, others, inputs, reason);
  if (!image) {
    image = fileImage(scene, texture, others, inputs, slotName, materialDisplayName, diagnostics);
  }
  if (!image) {
    if (diagnostics) {
      diagnostics->push_back(unloadedTextureNotice(materialDisplayName, slotName, texture, reason));
    }
    return false;
  }

  bindImage(property, std::move(*image), texture, mesh);
  if (diagnostics && texture.type != fbx::TextureType::file) {
    diagnostics->push_back("FBX material '" + materialDisplayName + "' " + slotName +
                           " uses a layered or procedural texture; the representative file "
                           "texture is rendered.");
  }
  return true;
}

FbxSlotMaterial materialForSlot(const fbx::Scene& scene, const fbx::Mesh& mesh,
                                const fbx::Material* source, const FbxBuildInputs& inputs,
                                std::vector<std::string>* diagnostics) {
  FbxSlotMaterial slot;
  slot.material = sg::Material::make();
  sg::Material& material = *slot.material;
  material.lightingModel = sg::LightingModel::physicallyBased;
  material.roughness.contents = 0.85;
  material.metalness.contents = 0.0;
  material.isDoubleSided = true;
  if (!source) {
    applyFallbackDiffuse(material, mesh);
    slot.usesFallbackDiffuse = true;
    return slot;
  }
  const std::string name = stringFromFbx(source->name).value_or("unnamed material");
  const fbx::MaterialPbrMaps& pbr = source->pbr;
  const fbx::MaterialFbxMaps& classic = source->fbx;
  const SlotTextures apply{scene, mesh, name, inputs, diagnostics};

  slot.usesFallbackDiffuse = applyBaseColor(material, *source, apply);

  // Normal map: no value is ever used.
  std::optional<std::size_t> normalTexture = pbr.normalMap.texture;
  if (!normalTexture) {
    normalTexture = classic.normalMap.texture;
  }
  if (!normalTexture) {
    normalTexture = classic.bump.texture;
  }
  apply(material.normal, normalTexture, "Normal");
  // FBX texture coordinates run up the image (the reader turns them to run down it); the maps
  // of the tools that write FBX point green up the image with them, OpenGL style.
  material.normalMapGreen = sg::NormalMapGreen::up;

  if (!apply(material.roughness, pbr.roughness.texture, "Roughness") && pbr.roughness.hasValue) {
    material.roughness.contents = clampUnit(pbr.roughness.value.x);
  }
  if (!apply(material.metalness, pbr.metalness.texture, "Metallic") && pbr.metalness.hasValue) {
    material.metalness.contents = clampUnit(pbr.metalness.value.x);
  }
  applyEmission(material, *source, apply);
  apply(material.ambientOcclusion, pbr.ambientOcclusion.texture, "AmbientOcclusion");
  const fbx::MaterialMap& specular = pbr.specularColor.texture || pbr.specularColor.hasValue
                                         ? pbr.specularColor
                                         : classic.specularColor;
  if (!apply(material.specular, specular.texture, "Specular") && specular.hasValue) {
    material.specular.contents = colorOf(specular.value, 1.0);
  }
  applyOpacity(material, *source, apply);
  return slot;
}

}  // namespace orvanel::import::fbx
