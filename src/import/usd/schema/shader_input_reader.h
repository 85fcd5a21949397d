#pragma once

#include <optional>
#include <set>
#include <string>

#include <glm/glm.hpp>

#include "import/usd/schema/texture_output_mapping.h"
#include "import/usd/stage/stage.h"
#include "platform/scene/material_property.h"

namespace orvanel::import::usd {

/// An image a shader input reads: the file, how its texels are taken and where on the surface.
struct TextureSource {
  std::string file;
  /// The layer the file path was written in (relative paths are taken from it).
  std::string anchorLayer;
  /// One channel of the texels (0 to 3), or all of them.
  std::optional<int> channel;
  /// How the rgb bytes are decoded; unset, as the material slot samples them.
  std::optional<TexelEncoding> encoding;
  sg::WrapMode wrapS = sg::WrapMode::repeat;
  sg::WrapMode wrapT = sg::WrapMode::repeat;
  /// The texture-coordinate transform in our coordinates (v downwards), when there is one.
  std::optional<glm::dmat4> transform;
  /// A UsdUVTexture without an authored scale or bias: as a normal map its texels take the usual
  /// encoding, n = 2 × texel − 1, as most writers leave it unsaid.
  bool unscaledPreviewTexture = false;
};

/// A primvar a shader input reads per vertex, with the value it takes where the prim has none.
struct PrimvarSource {
  std::string name;
  /// 1 to 4 numbers per element.
  int components = 3;
  glm::dvec4 fallback{0.0};
};

/// A value a material takes per vertex from a primvar: the primvar's element × scale + bias,
/// channel by channel (a one-number primvar stands in every channel).
struct PrimvarInput {
  PrimvarSource source;
  glm::dvec4 scale{1.0};
  glm::dvec4 bias{0.0};

  glm::dvec4 valueOf(glm::dvec4 element) const {
    if (source.components == 1) {
      element = glm::dvec4(element.x);
    }
    return element * scale + bias;
  }
  /// The value where the prim has no such primvar.
  glm::dvec4 fallbackValue() const { return source.fallback * scale + bias; }
};

/// What a material takes per vertex from the prims it is bound to: the diffuse colour (rgb,
/// linear) and the opacity (first channel).
struct VertexColorInputs {
  std::optional<PrimvarInput> color;
  std::optional<PrimvarInput> opacity;
};

/// What a shader input evaluates to: a source (a texture or a primvar) times `scale` plus `bias`,
/// channel by channel, or `bias` alone when there is no source. Numbers stand in every channel
/// (v, v, v, v); 2- and 3-vectors and colours have 1 in the channels they lack.
struct InputValue {
  std::optional<TextureSource> texture;
  std::optional<PrimvarSource> primvar;
  glm::dvec4 scale{1.0};
  glm::dvec4 bias{0.0};

  static InputValue constant(const glm::dvec4& value) {
    return InputValue{{}, {}, glm::dvec4(0.0), value};
  }
  bool isConstant() const { return !texture && !primvar; }
};

/// What an input resolves to: the prim and attribute holding a value, or the shader output it
/// is connected to.
struct InputSource {
  const StagePrim* prim = nullptr;
  const StageAttribute* attribute = nullptr;
  bool isShaderOutput = false;
  /// The output's name without "outputs:" (the output need not be declared on its shader).
  std::string output;
};

/// Follows an input's connections (through material and node-graph interfaces) to a shader
/// output or to the attribute holding its value; empty when a connection leads nowhere.
InputSource resolveInput(const Stage& stage, const StagePrim& prim, const std::string& name);

/// Shader networks are read this many nodes deep; the nodes past it are not read.
inline constexpr int kMaximumShaderNetworkDepth = 32;

/// Evaluates the inputs of shaders through the networks they are connected to: values, material
/// and node-graph interfaces, UsdUVTexture, UsdTransform2d and UsdPrimvarReader_* nodes, and the
/// MaterialX nodes image, tiledimage, texcoord, geompropvalue, normalmap, constant, multiply and
/// mix (the last two where at most one side varies). A node of another kind, or a combination
/// these values cannot express, is recorded by its kind in `unsupported()`; a network deeper than
/// kMaximumShaderNetworkDepth is read down to that depth and noted in `passedDepthLimit()`.
class ShaderInputReader {
 public:
  explicit ShaderInputReader(const Stage& stage) : stage_(stage) {}

  /// The value of the input `name` ("inputs:diffuseColor") of `shader`, or nothing when neither
  /// a value nor a node that gives one is authored.
  std::optional<InputValue> read(const StagePrim& shader, const std::string& name);

  /// The node kinds met that could not be read, since the last `clearUnsupported()`.
  const std::set<std::string>& unsupported() const noexcept { return unsupported_; }
  /// Whether a network read since the last `clearUnsupported()` went deeper than
  /// kMaximumShaderNetworkDepth.
  bool passedDepthLimit() const noexcept { return passedDepthLimit_; }
  void clearUnsupported() {
    unsupported_.clear();
    passedDepthLimit_ = false;
  }

 private:
  std::optional<InputValue> readNode(const StagePrim& node, const std::string& output, int depth);
  std::optional<InputValue> readInput(const StagePrim& shader, const std::string& name, int depth);
  /// The input `name` of `node`, else the constant `fallback`.
  InputValue inputOr(const StagePrim& node, const char* name, int depth,
                     const glm::dvec4& fallback);
  std::optional<InputValue> readPrimvarReader(const StagePrim& node, const std::string& type,
                                              int depth);
  std::optional<InputValue> readMaterialxNode(const StagePrim& node, const std::string& id,
                                              int depth);
  std::optional<InputValue> readPreviewTexture(const StagePrim& node, const std::string& output);
  std::optional<InputValue> readImage(const StagePrim& node, const std::string& type, bool tiled,
                                      int depth);
  /// The transform (in USD's texture coordinates) of the coordinates a texture reads.
  std::optional<glm::dmat4> textureTransform(const StagePrim& node, const std::string& input);

  const Stage& stage_;
  std::set<std::string> unsupported_;
  bool passedDepthLimit_ = false;
};

/// The kind of a shader's node as named in messages: the node category of a MaterialX node
/// definition ("ND_image_color3" → "image"), else the shader's info:id, else "unidentified".
std::string nodeKindOf(const StagePrim& shader);

/// The shader's info:id, "" when it has none.
std::string shaderIdOf(const StagePrim& shader);

}  // namespace orvanel::import::usd
