/*
 * Turns one input of a USD shader network into an InputValue: a constant, a texture or a primvar,
 * each read through a per-channel scale and bias, so short chains of nodes fold into one affine
 * term. resolveInput follows an input's connections through node graphs and material interfaces
 * until it reaches a shader's output or a plain attribute. ShaderInputReader::read starts at depth
 * zero, and readInput either reads the value as a vec4 constant or passes the shader output to
 * readNode one level deeper. readNode picks a reader by shader id: the preview texture and primvar
 * reader, then MaterialX nodes by category. Node kinds it cannot fold go into unsupported_, and
 * passing kMaximumShaderNetworkDepth sets passedDepthLimit_.
 */
#include "import/usd/schema/shader_input_reader.h"

#include <array>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "import/usd/schema/value_reading.h"

namespace orvanel::import::usd {
namespace {

// Connections through node graphs and material interfaces are followed this far.
constexpr int kMaximumConnectionHops = 16;

// MaterialX value types, the suffix of a node definition's name after its category.
constexpr std::array<std::string_view, 14> kMaterialxTypes{
    "float",        "integer", "boolean", "color3",   "color4",        "vector2",
    "vector3",      "vector4", "string",  "filename", "surfaceshader", "displacementshader",
    "volumeshader", "material"};

// A MaterialX node definition's name split into category and type ("ND_image_color3" → image,
// color3); the type is "" when the name ends in none.
std::pair<std::string, std::string> splitDefinition(std::string_view id) {
  // Callers pass only ids that start with "ND_" and are longer than it, so dropping three
  // characters is in range.
  id.remove_prefix(3);  // "ND_"
  // The size test keeps the category non-empty, so "ND_float" splits into ("float", "") rather
  // than ("", "float"). The first listed type that ends the name after an underscore wins, as in
  // "image_color3" giving image and color3.
  for (std::string_view type : kMaterialxTypes) {
    if (id.size() > type.size() + 1 && id.ends_with(type) &&
        id[id.size() - type.size() - 1] == '_') {
      return {std::string(id.substr(0, id.size() - type.size() - 1)), std::string(type)};
    }
  }
  return {std::string(id), ""};
}

// The shader id without the MaterialX wrapping of USD's own nodes ("ND_UsdUVTexture_23" →
// "UsdUVTexture", "ND_UsdPrimvarReader_float2" → "UsdPrimvarReader_float2").
std::string previewNodeId(const std::string& id) {
  // Ids not prefixed "ND_Usd", MaterialX ones included, come back unchanged for readNode to route.
  if (!id.starts_with("ND_Usd")) {
    return id;
  }
  std::string plain = id.substr(3);
  // Texture ids carry a version or type suffix that is dropped. Other preview ids keep theirs,
  // because readNode reads the primvar reader's type from it.
  if (plain.starts_with("UsdUVTexture")) {
    return "UsdUVTexture";
  }
  if (plain.starts_with("UsdTransform2d")) {
    return "UsdTransform2d";
  }
  return plain;
}

// A scalar fills all four channels (0.5 becomes (0.5, 0.5, 0.5, 0.5)). Shorter vectors are padded
// with 1, so (0.2, 0.3) becomes (0.2, 0.3, 1, 1).
std::optional<glm::dvec4> vec4Of(const Value* value) {
  if (auto number = readNumber(value)) {
    return glm::dvec4(*number);
  }
  if (auto v = readVec2(value)) {
    return glm::dvec4(*v, 1.0, 1.0);
  }
  if (auto v = readVec3(value)) {
    return glm::dvec4(*v, 1.0);
  }
  return readVec4(value);
}

// The wrap mode a texture names; `border` is its word for a border outside the image
// (UsdUVTexture's "black", MaterialX's "constant"). Anything else repeats.
sg::WrapMode wrapOf(const std::optional<std::string>& mode, std::string_view border) {
  // An absent mode compares unequal to every word, so an unauthored wrap repeats.
  if (mode == "clamp") {
    return sg::WrapMode::clamp;
  }
  if (mode == "mirror") {
    return sg::WrapMode::mirror;
  }
  if (mode == border) {
    return sg::WrapMode::clampToBorder;
  }
  return sg::WrapMode::repeat;
}

// a × b where one side is a constant; nothing when both vary.
std::optional<InputValue> product(InputValue a, const InputValue& b) {
  // When only `a` is constant the sides swap once, so below this point `b` is always the constant.
  // Its value lives in bias, and (s·x + c)·k = (s·k)·x + c·k. Example: a texture with scale 1 and
  // bias 0 times 0.5 gives scale 0.5 and bias 0.
  if (!b.isConstant()) {
    if (!a.isConstant()) {
      return std::nullopt;
    }
    return product(b, a);
  }
  a.scale *= b.bias;
  a.bias *= b.bias;
  return a;
}

// fg × m + bg × (1 − m) for a constant m where at most one of fg and bg varies.
std::optional<InputValue> blend(const InputValue& fg, const InputValue& bg, const InputValue& m) {
  // The varying side, or bg when both are constant, becomes the result. It is weighted by m when
  // it is fg and by 1 − m when it is bg, and the constant side's share is added to its bias.
  // Example: fg a texture with bias 0, bg 0.2, m 0.25 gives scale × 0.25 and bias 0.15.
  if (!m.isConstant() || (!fg.isConstant() && !bg.isConstant())) {
    return std::nullopt;
  }
  const glm::dvec4 weight = m.bias;
  InputValue result = fg.isConstant() ? bg : fg;
  const glm::dvec4 own = fg.isConstant() ? glm::dvec4(1.0) - weight : weight;
  const glm::dvec4 other =
      fg.isConstant() ? fg.bias * weight : bg.bias * (glm::dvec4(1.0) - weight);
  result.scale *= own;
  result.bias = result.bias * own + other;
  return result;
}

// The texel encoding a colour space names: sRGB, linear, or unsaid.
std::optional<TexelEncoding> encodingOf(const std::string& colorSpace) {
  // An empty or "auto" space leaves the encoding to whoever reads the image. Every name other than
  // the three sRGB ones, "raw" for instance, counts as linear.
  if (colorSpace.empty() || colorSpace == "auto") {
    return std::nullopt;
  }
  if (colorSpace == "srgb_texture" || colorSpace == "sRGB" || colorSpace == "srgb_displayp3") {
    return TexelEncoding::srgb;
  }
  return TexelEncoding::linear;
}

// A texture-coordinate transform made in USD's coordinates (v upwards) for ours (v downwards):
// v' = 1 − v on both sides.
glm::dmat4 inOurCoordinates(const glm::dmat4& usd) {
  // The flip maps v to 1 − v and is its own inverse, so it converts on both sides of the product.
  // Example: a USD shift of +0.25 in v becomes v − 0.25 here, since 1 − ((1 − v) + 0.25) = v −
  // 0.25.
  const glm::dmat4 flip = glm::translate(glm::dmat4(1.0), glm::dvec3(0.0, 1.0, 0.0)) *
                          glm::scale(glm::dmat4(1.0), glm::dvec3(1.0, -1.0, 1.0));
  return flip * usd * flip;
}

// The value of `node`'s input `name`, followed through its connections and read by `read`;
// nothing when no attribute holds it.
template <typename Read>
auto resolvedInputValue(const Stage& stage, const StagePrim& node, const std::string& name,
                        Read read) -> decltype(read(nullptr)) {
  // The return type is the reader's own optional, so the empty case converts to it.
  const InputSource source = resolveInput(stage, node, name);
  return source.attribute ? read(source.attribute->value) : std::nullopt;
}

}  // namespace

std::string shaderIdOf(const StagePrim& shader) {
  // A shader without a readable info:id yields "", which nodeKindOf and previewNodeId both accept.
  return readText(shader.value("info:id")).value_or("");
}

std::string nodeKindOf(const StagePrim& shader) {
  const std::string id = shaderIdOf(shader);
  // MaterialX ids report only their category, so image nodes of any type count as one kind.
  if (id.starts_with("ND_") && id.size() > 3) {
    return splitDefinition(id).first;
  }
  if (!id.empty()) {
    return id;
  }
  for (const auto& [name, attribute] : shader.attributes) {
    // info:<type>:sourceAsset or sourceCode: a shader defined by a file or code of its own.
    if (name.starts_with("info:") &&
        (name.ends_with(":sourceAsset") || name.ends_with(":sourceCode"))) {
      // The text between "info:" and the last colon names the source type, so
      // "info:mdl:sourceAsset" reports "mdl source".
      return name.substr(5, name.rfind(':') - 5) + " source";
    }
  }
  return "unidentified";
}

InputSource resolveInput(const Stage& stage, const StagePrim& prim, const std::string& name) {
  // Each hop follows only the first connection. The loop ends at an attribute that is missing or
  // unconnected, or after kMaximumConnectionHops hops with whatever it reached.
  InputSource source{&prim, prim.attribute(name), false, {}};
  for (int hop = 0; hop < kMaximumConnectionHops && source.attribute != nullptr &&
                    !source.attribute->connections.empty();
       ++hop) {
    const Path& target = source.attribute->connections.front();
    const StagePrim* targetPrim = stage.find(target.primPath());
    // A connection to a prim missing from the stage gives an empty source, so callers see no
    // attribute and no shader output.
    if (targetPrim == nullptr) {
      return {};
    }
    const std::string attributeName(target.name());
    source = {targetPrim, targetPrim->attribute(attributeName), false, {}};
    // Only a Shader's outputs stop the walk, with the name after "outputs:" ("outputs:rgb" gives
    // "rgb"), even when that output has no authored attribute. Outputs and inputs of other prims,
    // such as node graphs, pass through to their own connections.
    if (targetPrim->typeName == "Shader" && attributeName.starts_with("outputs:")) {
      source.isShaderOutput = true;
      source.output = attributeName.substr(std::string_view("outputs:").size());
      return source;
    }
  }
  return source;
}

std::optional<InputValue> ShaderInputReader::read(const StagePrim& shader,
                                                  const std::string& name) {
  // Each call starts a fresh depth count.
  return readInput(shader, name, 0);
}

std::optional<InputValue> ShaderInputReader::readInput(const StagePrim& shader,
                                                       const std::string& name, int depth) {
  // A value of a non-numeric type, such as a string, yields nothing rather than a constant.
  const InputSource source = resolveInput(stage_, shader, name);
  if (source.isShaderOutput) {
    return readNode(*source.prim, source.output, depth + 1);
  }
  if (source.attribute == nullptr) {
    return std::nullopt;
  }
  if (auto value = vec4Of(source.attribute->value)) {
    return InputValue::constant(*value);
  }
  return std::nullopt;
}

std::optional<InputValue> ShaderInputReader::readNode(const StagePrim& node,
                                                      const std::string& output, int depth) {
  // Every node followed adds one to the depth, so this bounds long or cyclic networks that the hop
  // limit does not, because the hop count restarts at each node.
  if (depth > kMaximumShaderNetworkDepth) {
    passedDepthLimit_ = true;
    return std::nullopt;
  }
  const std::string id = previewNodeId(shaderIdOf(node));
  if (id == "UsdUVTexture") {
    return readPreviewTexture(node, output);
  }
  if (id.starts_with("UsdPrimvarReader_")) {
    return readPrimvarReader(node, id.substr(std::string_view("UsdPrimvarReader_").size()), depth);
  }
  // Preview ids other than the texture and primvar reader arrive here stripped of "ND_", so they
  // are recorded as unsupported too.
  if (!id.starts_with("ND_") || id.size() <= 3) {
    unsupported_.insert(nodeKindOf(node));
    return std::nullopt;
  }
  return readMaterialxNode(node, id, depth);
}

InputValue ShaderInputReader::inputOr(const StagePrim& node, const char* name, int depth,
                                      const glm::dvec4& fallback) {
  // The fallback also covers an input wired to an unsupported node, whose kind is still recorded
  // by readNode.
  return readInput(node, name, depth).value_or(InputValue::constant(fallback));
}

// A UsdPrimvarReader_<type>: the primvar its varname names, else its fallback.
std::optional<InputValue> ShaderInputReader::readPrimvarReader(const StagePrim& node,
                                                               const std::string& type, int depth) {
  // A missing or empty varname makes the node act as its fallback constant.
  const InputSource varname = resolveInput(stage_, node, "inputs:varname");
  const std::optional<std::string> name =
      varname.attribute ? readText(varname.attribute->value) : std::nullopt;
  if (!name || name->empty()) {
    return inputOr(node, "inputs:fallback", depth, glm::dvec4(0.0));
  }
  // Any other type, float3, normal3 or point3 for instance, takes three components. Only the
  // fallback's bias is kept for the primvar, so a fallback wired to a texture contributes its bias
  // alone.
  const int components = type == "float" || type == "int" ? 1
                         : type == "float2"               ? 2
                         : type == "float4"               ? 4
                                                          : 3;
  InputValue value;
  value.primvar = PrimvarSource{*name, components,
                                inputOr(node, "inputs:fallback", depth, glm::dvec4(0.0)).bias};
  return value;
}

// A MaterialX node by the category of its node definition ("ND_<category>_<type>").
std::optional<InputValue> ShaderInputReader::readMaterialxNode(const StagePrim& node,
                                                               const std::string& id, int depth) {
  const auto [category, type] = splitDefinition(id);
  if (category == "image" || category == "tiledimage") {
    return readImage(node, type, category == "tiledimage", depth);
  }
  // A constant node and a dot node pass their one input through.
  if (category == "constant") {
    return inputOr(node, "inputs:value", depth, glm::dvec4(0.0));
  }
  if (category == "dot") {
    return inputOr(node, "inputs:in", depth, glm::dvec4(0.0));
  }
  if (category == "geompropvalue") {
    const InputSource property = resolveInput(stage_, node, "inputs:geomprop");
    const std::optional<std::string> name =
        property.attribute ? readText(property.attribute->value) : std::nullopt;
    // The default is read first, because it is both the result when no property is named and the
    // primvar's fallback when one is.
    InputValue value = inputOr(node, "inputs:default", depth, glm::dvec4(0.0));
    if (name && !name->empty()) {
      const int components = type == "float" || type == "integer"    ? 1
                             : type == "vector2"                     ? 2
                             : type == "color4" || type == "vector4" ? 4
                                                                     : 3;
      // The primvar replaces the default's texture and scale, so only the default's bias survives.
      value = InputValue{
          {}, PrimvarSource{*name, components, value.bias}, glm::dvec4(1.0), glm::dvec4(0.0)};
    }
    return value;
  }
  if (category == "texcoord") {
    InputValue value;
    // Texture coordinates come from the "st" primvar with a zero fallback.
    value.primvar = PrimvarSource{"st", 2, glm::dvec4(0.0)};
    return value;
  }
  if (category == "normalmap") {
    // n = 2 × in − 1, its x and y scaled by `scale`.
    InputValue value = inputOr(node, "inputs:in", depth, glm::dvec4(0.5, 0.5, 1.0, 1.0));
    // Only the scale input's first channel is used, for both x and y.
    const double scale = inputOr(node, "inputs:scale", depth, glm::dvec4(1.0)).bias.x;
    // Folding into the affine term: (s·t + b) becomes (2k·s)·t + (2k·b − k) on x and y, and 2s·t +
    // 2b − 1 on z, while w is unchanged. Example: a constant (0.5, 0.5, 1) with scale 1 gives (0,
    // 0, 1).
    const glm::dvec4 factor(2.0 * scale, 2.0 * scale, 2.0, 1.0);
    value.scale *= factor;
    value.bias = value.bias * factor - glm::dvec4(scale, scale, 1.0, 0.0);
    return value;
  }
  std::optional<InputValue> combined;
  // The in2 fallback of 1 leaves a lone in1 unchanged. A product or mix of two varying inputs
  // cannot be folded, so it is recorded under its category just as an unknown category is.
  if (category == "multiply") {
    combined = product(inputOr(node, "inputs:in1", depth, glm::dvec4(0.0)),
                       inputOr(node, "inputs:in2", depth, glm::dvec4(1.0)));
  } else if (category == "mix") {
    combined = blend(inputOr(node, "inputs:fg", depth, glm::dvec4(0.0)),
                     inputOr(node, "inputs:bg", depth, glm::dvec4(0.0)),
                     inputOr(node, "inputs:mix", depth, glm::dvec4(0.0)));
  }
  if (!combined) {
    unsupported_.insert(category);
  }
  return combined;
}

std::optional<InputValue> ShaderInputReader::readPreviewTexture(const StagePrim& node,
                                                                const std::string& output) {
  const InputSource file = resolveInput(stage_, node, "inputs:file");
  const std::optional<std::string> asset =
      file.attribute ? readAssetPath(file.attribute->value) : std::nullopt;
  // Unlike readImage, a preview texture without a file ignores its fallback input.
  if (!asset || asset->empty()) {
    return std::nullopt;
  }
  auto text = [&](const char* input) { return resolvedInputValue(stage_, node, input, readText); };
  auto vec4 = [&](const char* input) { return resolvedInputValue(stage_, node, input, readVec4); };
  InputValue value;
  TextureSource& texture = value.texture.emplace();
  texture.file = *asset;
  texture.anchorLayer = file.attribute->anchorLayer;
  // A single-letter output names a channel, "r" 0 through "a" 3. Outputs such as "rgb" leave the
  // channel unset.
  if (output.size() == 1 && std::string_view("rgba").find(output[0]) != std::string_view::npos) {
    texture.channel = static_cast<int>(std::string_view("rgba").find(output[0]));
  }
  const std::optional<std::string> colorSpace = text("inputs:sourceColorSpace");
  // Any other source colour space, "auto" or none, leaves the texture's encoding untouched.
  if (colorSpace == "raw") {
    texture.encoding = TexelEncoding::linear;
  } else if (colorSpace == "sRGB") {
    texture.encoding = TexelEncoding::srgb;
  }
  texture.wrapS = wrapOf(text("inputs:wrapS"), "black");
  texture.wrapT = wrapOf(text("inputs:wrapT"), "black");
  const std::optional<glm::dvec4> scale = vec4("inputs:scale");
  const std::optional<glm::dvec4> bias = vec4("inputs:bias");
  // The flag holds only when neither scale nor bias is authored as a four-component value.
  texture.unscaledPreviewTexture = !scale && !bias;
  value.scale = scale.value_or(glm::dvec4(1.0));
  value.bias = bias.value_or(glm::dvec4(0.0));
  if (std::optional<glm::dmat4> transform = textureTransform(node, "inputs:st")) {
    texture.transform = inOurCoordinates(*transform);
  }
  return value;
}

std::optional<InputValue> ShaderInputReader::readImage(const StagePrim& node,
                                                       const std::string& type, bool tiled,
                                                       int depth) {
  const InputSource file = resolveInput(stage_, node, "inputs:file");
  const std::optional<std::string> asset =
      file.attribute ? readAssetPath(file.attribute->value) : std::nullopt;
  if (!asset || asset->empty()) {
    // Without a file the image gives its default input, which may itself be connected.
    return readInput(node, "inputs:default", depth);
  }
  auto text = [&](const char* input) { return resolvedInputValue(stage_, node, input, readText); };
  InputValue value;
  TextureSource& texture = value.texture.emplace();
  texture.file = *asset;
  texture.anchorLayer = file.attribute->anchorLayer;
  if (type == "float") {
    texture.channel = 0;
  }
  // The image's colour space comes from the file attribute's colorSpace field rather than from an
  // input.
  texture.encoding = encodingOf(file.attribute->colorSpace);
  texture.wrapS = wrapOf(text("inputs:uaddressmode"), "constant");
  texture.wrapT = wrapOf(text("inputs:vaddressmode"), "constant");
  std::optional<glm::dmat4> transform = textureTransform(node, "inputs:texcoord");
  if (tiled) {
    // st' = st × uvtiling − uvoffset
    auto vec2 = [&](const char* input, glm::dvec2 fallback) {
      return resolvedInputValue(stage_, node, input, readVec2).value_or(fallback);
    };
    const glm::dvec2 tiling = vec2("inputs:uvtiling", glm::dvec2(1.0));
    const glm::dvec2 offset = vec2("inputs:uvoffset", glm::dvec2(0.0));
    // The tile applies after any connected transform, st' = tiling·(T·st) − offset. Example:
    // tiling (2, 2) with offset (0.5, 0) gives u' = 2u − 0.5. Default values add nothing, so the
    // texture keeps no transform.
    if (tiling != glm::dvec2(1.0) || offset != glm::dvec2(0.0)) {
      const glm::dmat4 tile = glm::translate(glm::dmat4(1.0), glm::dvec3(-offset, 0.0)) *
                              glm::scale(glm::dmat4(1.0), glm::dvec3(tiling, 1.0));
      transform = tile * transform.value_or(glm::dmat4(1.0));
    }
  }
  if (transform) {
    texture.transform = inOurCoordinates(*transform);
  }
  return value;
}

std::optional<glm::dmat4> ShaderInputReader::textureTransform(const StagePrim& node,
                                                              const std::string& input) {
  const InputSource st = resolveInput(stage_, node, input);
  // Coordinates that are not wired to a node are used untransformed.
  if (!st.isShaderOutput) {
    return std::nullopt;
  }
  const std::string id = previewNodeId(shaderIdOf(*st.prim));
  if (id == "UsdTransform2d") {
    // st' = translation + rotate(scale · st), in USD's coordinates where v grows upwards.
    auto vec2 = [&](const char* name, glm::dvec2 fallback) {
      const InputSource source = resolveInput(stage_, *st.prim, name);
      return (source.attribute ? readVec2(source.attribute->value) : std::nullopt)
          .value_or(fallback);
    };
    const InputSource rotation = resolveInput(stage_, *st.prim, "inputs:rotation");
    const double degrees =
        rotation.attribute ? readNumber(rotation.attribute->value).value_or(0.0) : 0.0;
    const glm::dvec2 scaleFactors = vec2("inputs:scale", glm::dvec2(1.0));
    const glm::dvec2 translation = vec2("inputs:translation", glm::dvec2(0.0));
    // Rotation turns about z in degrees, applied after the scale and before the translation. Only
    // the transform node's own inputs are read.
    return glm::translate(glm::dmat4(1.0), glm::dvec3(translation, 0.0)) *
           glm::rotate(glm::dmat4(1.0), glm::radians(degrees), glm::dvec3(0, 0, 1)) *
           glm::scale(glm::dmat4(1.0), glm::dvec3(scaleFactors, 1.0));
  }
  // Plain coordinate sources, the primvar reader, texcoord and geompropvalue, need no transform
  // and are not recorded as unsupported.
  if (id.starts_with("UsdPrimvarReader_")) {
    return std::nullopt;
  }
  if (id.starts_with("ND_texcoord_") || id.starts_with("ND_geompropvalue_")) {
    return std::nullopt;
  }
  // Any other coordinate node is recorded, and the texture is read with untransformed coordinates.
  unsupported_.insert(nodeKindOf(*st.prim));
  return std::nullopt;
}

}  // namespace orvanel::import::usd
