#pragma once

#include <compare>
#include <string>

namespace orvanel::gpu::detail {

/// The texture unit each material slot samples its image on.
enum TextureUnit : unsigned {
  kDiffuseUnit = 0,
  kEmissionUnit = 1,
  kNormalUnit = 2,
  kMetalnessUnit = 3,
  kRoughnessUnit = 4,
  kOcclusionUnit = 5,
  kTransparentUnit = 6,
  kSpecularUnit = 7,
};
inline constexpr unsigned kAllTextureUnits = 0xFF;

/// The vertex inputs, besides positions, that a draw's shaders pass on to its fragments, and the
/// optional steps of a draw. Each input costs a software rasteriser work for every vertex and
/// every triangle, so a draw whose geometry lacks one (or whose material cannot read it) uses a
/// program without it, which gives the fragments the same values the attribute without a source
/// would. A program without the optional steps is the same program as before they existed.
struct ShaderVariant {
  bool normals = true;
  bool colors = true;
  bool texcoords = true;
  /// The material slots that sample an image, and those of them whose texels' channels are
  /// mapped, as bit sets of their texture units (bit u for unit u, TextureUnit). A slot without
  /// an image is its constant alone, with no texture lookup, and a slot that does not map its
  /// channels has no code for it: the software rasteriser compiles a program again for every
  /// combination of textures it draws with (a tenth of a second or more each time), in time
  /// that grows with the code of every slot; what a slot gives is the same either way.
  unsigned texturedSlots = kAllTextureUnits;
  unsigned mappedSlots = kAllTextureUnits;
  /// A cut-out material: fragments below the cutoff are discarded, the rest drawn opaque.
  bool alphaCutoff = false;
  /// Points sized in scene units (seen smaller farther away) and drawn round.
  bool scaledPoints = false;
  /// A normal map drawn in the frame of the geometry's own tangents (x, y, z and the handedness
  /// sign w), not in one reconstructed from the texture coordinates.
  bool tangents = false;

  auto operator<=>(const ShaderVariant&) const = default;
};

/// GLSL 3.30 core sources of the shader program of a variant.
std::string vertexShaderSource(const ShaderVariant& variant);
std::string fragmentShaderSource(const ShaderVariant& variant);

/// Vertex attribute locations shared by the shaders and the vertex arrays.
enum AttributeLocation : unsigned {
  kPositionAttribute = 0,
  kNormalAttribute = 1,
  kColorAttribute = 2,
  kTexcoordAttribute = 3,  // channels 0 … kTexcoordChannels − 1 follow
  kTangentAttribute = 7,
};
inline constexpr int kTexcoordChannels = 4;
inline constexpr int kMaximumLights = 8;

/// Lighting models as the fragment shader numbers them.
enum ShaderLightingModel : int {
  kShaderConstant = 0,
  kShaderLambert = 1,
  kShaderBlinn = 2,
  kShaderPhong = 3,
  kShaderPhysicallyBased = 4,
};

}  // namespace orvanel::gpu::detail
