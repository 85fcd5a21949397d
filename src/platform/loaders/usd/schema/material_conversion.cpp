#include "platform/loaders/usd/schema/material_conversion.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/loaders/usd/schema/value_reading.h"

namespace orvanel::loaders::usd {
namespace {

// Connections through node graphs and material interfaces are followed this far.
constexpr int kMaximumConnectionHops = 16;

sg::Color colorOf(const glm::dvec3& linear) {
  return sg::Color{
      {srgbFromLinear(linear.r), srgbFromLinear(linear.g), srgbFromLinear(linear.b), 1.0}};
}

sg::WrapMode wrapOf(const std::optional<std::string>& mode) {
  if (mode == "clamp") {
    return sg::WrapMode::clamp;
  }
  if (mode == "mirror") {
    return sg::WrapMode::mirror;
  }
  if (mode == "black") {
    return sg::WrapMode::clampToBorder;
  }
  return sg::WrapMode::repeat;
}

/// What an input resolves to: the prim and attribute holding a value, or the shader output it
/// is connected to.
struct InputSource {
  const StagePrim* prim = nullptr;
  const StageAttribute* attribute = nullptr;
  bool isShaderOutput = false;
  /// The output's name without "outputs:" (the output need not be declared on its shader).
  std::string output;
};

}  // namespace

MaterialConverter::MaterialConverter(const Stage& stage, ImageLoader loadImage)
    : stage_(stage), loadImage_(std::move(loadImage)) {}

namespace {

// Follows an input's connections to a shader output or to the attribute holding its value.
InputSource resolveInput(const Stage& stage, const StagePrim& prim, const std::string& name) {
  InputSource source{&prim, prim.attribute(name), false, {}};
  for (int hop = 0; hop < kMaximumConnectionHops && source.attribute != nullptr &&
                    !source.attribute->connections.empty();
       ++hop) {
    const Path& target = source.attribute->connections.front();
    const StagePrim* targetPrim = stage.find(target.primPath());
    if (targetPrim == nullptr) {
      return {};
    }
    const std::string attributeName(target.name());
    source = {targetPrim, targetPrim->attribute(attributeName), false, {}};
    if (targetPrim->typeName == "Shader" && attributeName.starts_with("outputs:")) {
      source.isShaderOutput = true;
      source.output = attributeName.substr(std::string_view("outputs:").size());
      return source;
    }
  }
  return source;
}

std::string shaderId(const StagePrim& shader) {
  return readText(shader.value("info:id")).value_or("");
}

}  // namespace

std::string MaterialConverter::texcoordPrimvar(const Path& path) const {
  const StagePrim* material = stage_.find(path);
  if (material == nullptr) {
    return "st";
  }
  // Any primvar reader below the material names the primvar.
  std::vector<const StagePrim*> pending{material};
  while (!pending.empty()) {
    const StagePrim* prim = pending.back();
    pending.pop_back();
    if (shaderId(*prim) == "UsdPrimvarReader_float2") {
      InputSource name = resolveInput(stage_, *prim, "inputs:varname");
      if (name.attribute != nullptr) {
        if (auto text = readText(name.attribute->value); text && !text->empty()) {
          return *text;
        }
      }
    }
    for (std::size_t child : prim->children) {
      pending.push_back(&stage_.prims[child]);
    }
  }
  return "st";
}

std::shared_ptr<sg::Material> MaterialConverter::material(const Path& path) {
  if (const auto found = materials_.find(path); found != materials_.end()) {
    return found->second;
  }
  const StagePrim* prim = stage_.find(path);
  if (prim == nullptr || prim->typeName != "Material") {
    return nullptr;
  }
  auto material = sg::Material::make();
  material->name = prim->name;
  material->lightingModel = sg::LightingModel::physicallyBased;
  InputSource surface = resolveInput(stage_, *prim, "outputs:surface");
  if (!surface.isShaderOutput) {
    for (const auto& [name, attribute] : prim->attributes) {
      if (name.starts_with("outputs:") && name.ends_with(":surface")) {
        surface = resolveInput(stage_, *prim, name);
        break;
      }
    }
  }
  if (surface.isShaderOutput && shaderId(*surface.prim) == "UsdPreviewSurface") {
    const StagePrim& shader = *surface.prim;
    auto apply = [&](const char* input, sg::MaterialProperty& property, TextureSlotLayout layout) {
      InputSource source = resolveInput(stage_, shader, input);
      if (source.isShaderOutput && shaderId(*source.prim) == "UsdUVTexture") {
        applyTexture(*source.prim, source.output, property, layout);
        return;
      }
      if (source.prim == nullptr || source.attribute == nullptr) {
        return;
      }
      if (layout == TextureSlotLayout::color) {
        if (auto color = readVec3(source.attribute->value)) {
          property.contents = colorOf(*color);
        }
      } else if (auto number = readNumber(source.attribute->value)) {
        property.contents = *number;
      }
    };
    apply("inputs:diffuseColor", material->diffuse, TextureSlotLayout::color);
    apply("inputs:emissiveColor", material->emission, TextureSlotLayout::color);
    apply("inputs:metallic", material->metalness, TextureSlotLayout::number);
    apply("inputs:roughness", material->roughness, TextureSlotLayout::number);
    apply("inputs:normal", material->normal, TextureSlotLayout::normal);
    apply("inputs:occlusion", material->ambientOcclusion, TextureSlotLayout::number);
    sg::MaterialProperty opacity;
    apply("inputs:opacity", opacity, TextureSlotLayout::alpha);
    if (const double* value = opacity.number()) {
      material->transparency = std::clamp(*value, 0.0, 1.0);
    } else if (opacity.image() != nullptr) {
      material->transparent = opacity;
    }
    // A positive opacity threshold makes a cut-out.
    const InputSource threshold = resolveInput(stage_, shader, "inputs:opacityThreshold");
    if (const auto value =
            threshold.attribute ? readNumber(threshold.attribute->value) : std::nullopt;
        value && std::isfinite(*value) && *value > 0.0) {
      material->alphaCutoff = *value;
    }
    // A normal or occlusion input given as a plain number means no map.
    if (material->normal.number() != nullptr) {
      material->normal = {};
    }
    if (material->ambientOcclusion.number() != nullptr) {
      material->ambientOcclusion = {};
    }
  }
  materials_.emplace(path, material);
  return material;
}

void MaterialConverter::applyTexture(const StagePrim& texture, const std::string& output,
                                     sg::MaterialProperty& property, TextureSlotLayout layout) {
  InputSource file = resolveInput(stage_, texture, "inputs:file");
  if (file.attribute == nullptr) {
    return;
  }
  std::optional<std::string> asset = readAssetPath(file.attribute->value);
  if (!asset || asset->empty()) {
    return;
  }
  auto text = [&](const char* input) -> std::optional<std::string> {
    InputSource source = resolveInput(stage_, texture, input);
    return source.attribute ? readText(source.attribute->value) : std::nullopt;
  };
  const TextureOutputMapping mapping =
      outputMapping(texture, output, text("inputs:sourceColorSpace"), layout);
  if (const std::optional<glm::dvec4> constant = constantOutput(mapping, layout)) {
    // The texels are scaled away: the input is the bias alone.
    if (layout == TextureSlotLayout::color) {
      property.contents = colorOf(glm::dvec3(*constant));
    } else {
      property.contents = layout == TextureSlotLayout::alpha ? constant->a : constant->r;
    }
    return;
  }
  property.contents = mappedImage(loadImage_(file.attribute->anchorLayer, *asset), mapping, layout);
  property.wrapS = wrapOf(text("inputs:wrapS"));
  property.wrapT = wrapOf(text("inputs:wrapT"));
  // A UsdTransform2d between the texture and its primvar reader moves the coordinates:
  // st' = translation + rotate(scale · st), in USD's coordinates where v grows upwards.
  InputSource st = resolveInput(stage_, texture, "inputs:st");
  if (st.isShaderOutput && shaderId(*st.prim) == "UsdTransform2d") {
    auto vec2 = [&](const char* input, glm::dvec2 fallback) {
      InputSource source = resolveInput(stage_, *st.prim, input);
      auto value = source.attribute ? readVec2(source.attribute->value) : std::nullopt;
      return value.value_or(fallback);
    };
    InputSource rotation = resolveInput(stage_, *st.prim, "inputs:rotation");
    const double degrees =
        rotation.attribute ? readNumber(rotation.attribute->value).value_or(0.0) : 0.0;
    const glm::dvec2 scaleFactors = vec2("inputs:scale", glm::dvec2(1.0));
    const glm::dvec2 translation = vec2("inputs:translation", glm::dvec2(0.0));
    glm::dmat4 usd = glm::translate(glm::dmat4(1.0), glm::dvec3(translation, 0.0)) *
                     glm::rotate(glm::dmat4(1.0), glm::radians(degrees), glm::dvec3(0, 0, 1)) *
                     glm::scale(glm::dmat4(1.0), glm::dvec3(scaleFactors, 1.0));
    // Our texture coordinates run v downwards: v' = 1 − v on both sides.
    const glm::dmat4 flip = glm::translate(glm::dmat4(1.0), glm::dvec3(0.0, 1.0, 0.0)) *
                            glm::scale(glm::dmat4(1.0), glm::dvec3(1.0, -1.0, 1.0));
    property.contentsTransform = flip * usd * flip;
  }
}

TextureOutputMapping MaterialConverter::outputMapping(const StagePrim& texture,
                                                      const std::string& output,
                                                      const std::optional<std::string>& colorSpace,
                                                      TextureSlotLayout layout) const {
  TextureOutputMapping mapping;
  if (output.size() == 1 && std::string_view("rgba").find(output[0]) != std::string_view::npos) {
    mapping.channel = static_cast<int>(std::string_view("rgba").find(output[0]));
  }
  auto vec4 = [&](const char* input) {
    InputSource source = resolveInput(stage_, texture, input);
    return source.attribute ? readVec4(source.attribute->value) : std::nullopt;
  };
  const std::optional<glm::dvec4> scale = vec4("inputs:scale");
  const std::optional<glm::dvec4> bias = vec4("inputs:bias");
  if (layout == TextureSlotLayout::normal && !scale && !bias) {
    // A normal map without scale or bias is taken in the usual encoding, n = 2 × texel − 1, as
    // most writers leave it unsaid.
    mapping.scale = glm::dvec4(2.0, 2.0, 2.0, 1.0);
    mapping.bias = glm::dvec4(-1.0, -1.0, -1.0, 0.0);
  } else {
    mapping.scale = scale.value_or(glm::dvec4(1.0));
    mapping.bias = bias.value_or(glm::dvec4(0.0));
  }
  if (colorSpace == "raw") {
    mapping.encoding = TexelEncoding::linear;
  } else if (colorSpace == "sRGB") {
    mapping.encoding = TexelEncoding::srgb;
  }
  return mapping;
}

sg::MaterialImage MaterialConverter::mappedImage(sg::MaterialImage image,
                                                 const TextureOutputMapping& mapping,
                                                 TextureSlotLayout layout) {
  if (image.image == nullptr) {
    return image;
  }
  const MappedImageKey key{image.image,
                           mapping.channel.value_or(-1),
                           {mapping.scale.r, mapping.scale.g, mapping.scale.b, mapping.scale.a,
                            mapping.bias.r, mapping.bias.g, mapping.bias.b, mapping.bias.a},
                           mapping.encoding ? static_cast<int>(*mapping.encoding) : -1,
                           static_cast<int>(layout)};
  if (const auto found = mappedImages_.find(key); found != mappedImages_.end()) {
    image.image = found->second;
    return image;
  }
  if (std::optional<image::RgbaImage> mapped = mapTexels(*image.image, mapping, layout)) {
    image.image = std::make_shared<const image::RgbaImage>(std::move(*mapped));
  }
  mappedImages_.emplace(key, image.image);
  return image;
}

}  // namespace orvanel::loaders::usd
