#include "import/usd/schema/material_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "import/usd/mtlx/materialx_layer_reader.h"
#include "import/usd/schema/value_reading.h"

namespace orvanel::import::usd {
namespace {

sg::Color colorOf(const glm::dvec3& linear) {
  return sg::Color{
      {srgbFromLinear(linear.r), srgbFromLinear(linear.g), srgbFromLinear(linear.b), 1.0}};
}

InputValue constant(double r, double g, double b) {
  return InputValue::constant({r, g, b, 1.0});
}

// The surface shader ids read, and which kind each is.
enum class SurfaceKind { previewSurface, standardSurface };

std::optional<SurfaceKind> surfaceKindOf(const std::string& id) {
  if (id == "UsdPreviewSurface" || id == "ND_UsdPreviewSurface_surfaceshader") {
    return SurfaceKind::previewSurface;
  }
  if (id == "ND_standard_surface_surfaceshader") {
    return SurfaceKind::standardSurface;
  }
  return std::nullopt;
}

// Inputs that switch on what the renderer does not draw, by surface kind: each is off at 0
// (UsdPreviewSurface's and standard_surface's defaults).
constexpr std::array<std::string_view, 3> kUndrawnPreviewInputs{"clearcoat", "displacement",
                                                                "useSpecularWorkflow"};
constexpr std::array<std::string_view, 6> kUndrawnStandardInputs{
    "coat", "sheen", "subsurface", "transmission", "thin_film_thickness", "specular_anisotropy"};

// Whether the input is switched on: connected to a node, or a number other than 0.
bool isSwitchedOn(const Stage& stage, const StagePrim& shader, std::string_view input) {
  const InputSource source = resolveInput(stage, shader, "inputs:" + std::string(input));
  if (source.isShaderOutput) {
    return true;
  }
  const std::optional<double> number =
      source.attribute ? readNumber(source.attribute->value) : std::nullopt;
  return number && *number != 0.0;
}

template <typename Items>
std::string joined(const Items& items) {
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : ", ") + item;
  }
  return text;
}

}  // namespace

/// The inputs of a surface as the material slots take them.
struct MaterialConverter::SurfaceInputs {
  InputValue diffuse;
  InputValue emission;
  InputValue metallic;
  InputValue roughness;
  InputValue opacity;
  /// A cut-out below this opacity (UsdPreviewSurface's opacityThreshold), when positive.
  std::optional<InputValue> opacityThreshold;
  std::optional<InputValue> normal;
  std::optional<InputValue> occlusion;
  /// The inputs in use that switch on what is not drawn (coat, transmission, ...).
  std::vector<std::string> undrawn;
};

MaterialConverter::MaterialConverter(const Stage& stage, ImageLoader loadImage)
    : stage_(stage), loadImage_(std::move(loadImage)), inputs_(stage) {}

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
    if (shaderIdOf(*prim) == "UsdPrimvarReader_float2") {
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

std::optional<MaterialConverter::SurfaceInputs> MaterialConverter::surfaceInputs(
    const StagePrim& material) {
  // MaterialX's surface first, then the universal one, then any other render context's: a
  // material that carries both draws its MaterialX network.
  std::vector<std::string> outputs{"outputs:mtlx:surface", "outputs:surface"};
  for (const auto& [name, attribute] : material.attributes) {
    if (name.starts_with("outputs:") && name.ends_with(":surface") && name != outputs[0]) {
      outputs.push_back(name);
    }
  }
  const StagePrim* shader = nullptr;
  std::optional<SurfaceKind> kind;
  const StagePrim* unknown = nullptr;
  for (const std::string& output : outputs) {
    const InputSource surface = resolveInput(stage_, material, output);
    if (!surface.isShaderOutput) {
      continue;
    }
    kind = surfaceKindOf(shaderIdOf(*surface.prim));
    if (kind) {
      shader = surface.prim;
      break;
    }
    unknown = unknown != nullptr ? unknown : surface.prim;
  }
  if (shader == nullptr) {
    if (unknown != nullptr) {
      inputs_.clearUnsupported();
      warnings_.push_back("The material " + material.path.text() + " has a surface of the kind " +
                          nodeKindOf(*unknown) +
                          ", which is not read; it is drawn in the default material.");
    }
    return std::nullopt;
  }
  auto read = [&](const char* name, const InputValue& fallback) {
    return inputs_.read(*shader, name).value_or(fallback);
  };
  SurfaceInputs surface;
  const bool preview = *kind == SurfaceKind::previewSurface;
  for (std::string_view input : preview
                                    ? std::span<const std::string_view>(kUndrawnPreviewInputs)
                                    : std::span<const std::string_view>(kUndrawnStandardInputs)) {
    if (isSwitchedOn(stage_, *shader, input)) {
      surface.undrawn.emplace_back(input);
    }
  }
  if (preview) {
    // Unauthored inputs take UsdPreviewSurface's defaults.
    surface.diffuse = read("inputs:diffuseColor", constant(0.18, 0.18, 0.18));
    surface.emission = read("inputs:emissiveColor", constant(0.0, 0.0, 0.0));
    surface.metallic = read("inputs:metallic", InputValue::constant(glm::dvec4(0.0)));
    surface.roughness = read("inputs:roughness", InputValue::constant(glm::dvec4(0.5)));
    surface.opacity = read("inputs:opacity", InputValue::constant(glm::dvec4(1.0)));
    surface.opacityThreshold = inputs_.read(*shader, "inputs:opacityThreshold");
    surface.normal = inputs_.read(*shader, "inputs:normal");
    surface.occlusion = inputs_.read(*shader, "inputs:occlusion");
    return surface;
  }
  readStandardSurface(*shader, surface);
  return surface;
}

// standard_surface: the diffuse colour is base_color × base and the emission emission_color ×
// emission; coat, sheen, subsurface, transmission and thin film have no place here.
void MaterialConverter::readStandardSurface(const StagePrim& shader, SurfaceInputs& surface) {
  auto read = [&](const char* name, const InputValue& fallback) {
    return inputs_.read(shader, name).value_or(fallback);
  };
  const InputValue baseColor = read("inputs:base_color", constant(1.0, 1.0, 1.0));
  const InputValue base = read("inputs:base", InputValue::constant(glm::dvec4(0.8)));
  auto product = [](InputValue a, const InputValue& b) {
    if (!b.isConstant()) {
      return a;  // a second varying factor is left out
    }
    a.scale *= b.bias;
    a.bias *= b.bias;
    return a;
  };
  surface.diffuse = base.isConstant() ? product(baseColor, base) : product(base, baseColor);
  surface.emission = product(read("inputs:emission_color", constant(1.0, 1.0, 1.0)),
                             read("inputs:emission", InputValue::constant(glm::dvec4(0.0))));
  surface.metallic = read("inputs:metalness", InputValue::constant(glm::dvec4(0.0)));
  surface.roughness = read("inputs:specular_roughness", InputValue::constant(glm::dvec4(0.2)));
  surface.opacity = read("inputs:opacity", constant(1.0, 1.0, 1.0));
  if (surface.opacity.texture && !surface.opacity.texture->channel) {
    surface.opacity.texture->channel = 0;  // a colour opacity read from its first channel
  }
  surface.normal = inputs_.read(shader, "inputs:normal");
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
  inputs_.clearUnsupported();
  if (const std::optional<std::string> leftOut = readText(prim->value(kMaterialxNetworkLeftOut))) {
    warnings_.push_back("The material " + path.text() + " is not read: " + *leftOut +
                        "; it is drawn in the default material.");
  } else if (std::optional<SurfaceInputs> surface = surfaceInputs(*prim)) {
    VertexColorInputs perVertex;
    if (surface->diffuse.primvar) {
      perVertex.color =
          PrimvarInput{*surface->diffuse.primvar, surface->diffuse.scale, surface->diffuse.bias};
    } else {
      apply(surface->diffuse, material->diffuse, TextureSlotLayout::color);
    }
    if (surface->opacity.primvar) {
      perVertex.opacity =
          PrimvarInput{*surface->opacity.primvar, surface->opacity.scale, surface->opacity.bias};
    } else {
      sg::MaterialProperty opacity;
      apply(surface->opacity, opacity, TextureSlotLayout::alpha);
      if (const double* value = opacity.number()) {
        material->transparency = std::clamp(*value, 0.0, 1.0);
      } else if (opacity.image() != nullptr) {
        material->transparent = opacity;
      }
    }
    if (const auto& threshold = surface->opacityThreshold; threshold && threshold->isConstant() &&
                                                           std::isfinite(threshold->bias.x) &&
                                                           threshold->bias.x > 0.0) {
      material->alphaCutoff = threshold->bias.x;
    }
    apply(surface->emission, material->emission, TextureSlotLayout::color);
    apply(surface->metallic, material->metalness, TextureSlotLayout::number);
    apply(surface->roughness, material->roughness, TextureSlotLayout::number);
    // A normal or occlusion given as a plain value means no map.
    if (surface->normal && surface->normal->texture) {
      apply(*surface->normal, material->normal, TextureSlotLayout::normal);
      // A UsdPreviewSurface or MaterialX normal's y runs along the texture coordinate t, up the
      // image (the reader turns t to run down it).
      material->normalMapGreen = sg::NormalMapGreen::up;
    }
    if (surface->occlusion && surface->occlusion->texture) {
      apply(*surface->occlusion, material->ambientOcclusion, TextureSlotLayout::number);
    }
    if (perVertex.color || perVertex.opacity) {
      vertexColors_.emplace(path, std::move(perVertex));
    }
    // A displacement network of the material's own is not drawn either. A UsdPreviewSurface
    // wired as the displacement displaces by its displacement input, and at 0 (its default) by
    // nothing, so only a displacement switched on there counts.
    for (const char* output : {"outputs:mtlx:displacement", "outputs:displacement"}) {
      const InputSource displacement = resolveInput(stage_, *prim, output);
      if (!displacement.isShaderOutput) {
        continue;
      }
      const bool displaces =
          surfaceKindOf(shaderIdOf(*displacement.prim)) != SurfaceKind::previewSurface ||
          isSwitchedOn(stage_, *displacement.prim, "displacement");
      if (displaces && std::find(surface->undrawn.begin(), surface->undrawn.end(),
                                 "displacement") == surface->undrawn.end()) {
        surface->undrawn.emplace_back("displacement");
      }
    }
    if (!surface->undrawn.empty()) {
      warnings_.push_back("The material " + path.text() + " uses the inputs " +
                          joined(surface->undrawn) +
                          ", which are not drawn; it is drawn without them.");
    }
  }
  if (!inputs_.unsupported().empty()) {
    warnings_.push_back("The material " + path.text() + " uses shader nodes of the kinds " +
                        joined(inputs_.unsupported()) +
                        ", which are not read; it is drawn with the values that could be read.");
  }
  if (inputs_.passedDepthLimit()) {
    warnings_.push_back("The material " + path.text() + " has a shader network more than " +
                        std::to_string(kMaximumShaderNetworkDepth) +
                        " nodes deep, which is read only to that depth; it is drawn with the "
                        "values that could be read.");
  }
  materials_.emplace(path, material);
  return material;
}

const VertexColorInputs* MaterialConverter::vertexColors(const Path& path) {
  if (material(path) == nullptr) {
    return nullptr;
  }
  const auto found = vertexColors_.find(path);
  return found != vertexColors_.end() ? &found->second : nullptr;
}

void MaterialConverter::apply(const InputValue& input, sg::MaterialProperty& property,
                              TextureSlotLayout layout) {
  glm::dvec4 constantValue = input.bias;
  if (input.primvar) {
    // Only the diffuse colour and the opacity vary per vertex; other slots take the fallback.
    constantValue = PrimvarInput{*input.primvar, input.scale, input.bias}.fallbackValue();
  } else if (input.texture) {
    const TextureSource& texture = *input.texture;
    TextureOutputMapping mapping;
    mapping.channel = texture.channel;
    mapping.scale = input.scale;
    mapping.bias = input.bias;
    mapping.encoding = texture.encoding;
    if (layout == TextureSlotLayout::normal && texture.unscaledPreviewTexture) {
      // A normal map without scale or bias is taken in the usual encoding, n = 2 × texel − 1.
      mapping.scale = glm::dvec4(2.0, 2.0, 2.0, 1.0);
      mapping.bias = glm::dvec4(-1.0, -1.0, -1.0, 0.0);
    }
    const std::optional<glm::dvec4> folded = constantOutput(mapping, layout);
    if (!folded) {
      property.contents = loadImage_(texture.anchorLayer, texture.file);
      applyOutputMapping(property, mapping, layout);
      property.wrapS = texture.wrapS;
      property.wrapT = texture.wrapT;
      if (texture.transform) {
        property.contentsTransform = *texture.transform;
      }
      return;
    }
    // The texels are scaled away: the input is the bias alone.
    constantValue = *folded;
    if (layout == TextureSlotLayout::alpha) {
      constantValue = glm::dvec4(folded->a);
    } else if (layout == TextureSlotLayout::number) {
      constantValue = glm::dvec4(folded->r);
    }
  }
  switch (layout) {
    case TextureSlotLayout::color:
      property.contents = colorOf(glm::dvec3(constantValue));
      break;
    case TextureSlotLayout::number:
      property.contents = constantValue.x;
      break;
    case TextureSlotLayout::alpha:
      // A colour opacity counts by the mean of its channels; a number stands in all of them.
      property.contents = (constantValue.r + constantValue.g + constantValue.b) / 3.0;
      break;
    case TextureSlotLayout::normal:
      break;
  }
}

}  // namespace orvanel::import::usd
