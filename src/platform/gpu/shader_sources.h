#pragma once

namespace orvanel::gpu::detail {

/// GLSL 3.30 core sources of the one shader program every draw uses.
extern const char* const kVertexShaderSource;
extern const char* const kFragmentShaderSource;

/// Vertex attribute locations shared by the shaders and the vertex arrays.
enum AttributeLocation : unsigned {
  kPositionAttribute = 0,
  kNormalAttribute = 1,
  kColorAttribute = 2,
  kTexcoordAttribute = 3,  // channels 0 … kTexcoordChannels − 1 follow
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
