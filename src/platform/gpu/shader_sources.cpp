#include "platform/gpu/shader_sources.h"

#include <string>

namespace orvanel::gpu::detail {
namespace {

// The sources below follow a prologue that defines HAS_NORMALS, HAS_COLORS, HAS_TEXCOORDS,
// ALPHA_CUTOFF, SCALED_POINTS and HAS_TANGENTS to 0 or 1, TEXTURED_SLOTS and MAPPED_SLOTS to bit
// sets of texture units, and the texture unit of each material slot (DIFFUSE_UNIT, ...). An input
// left out gives the fragments the same values as the attribute without a source does when
// interpolated; what the rasteriser need not interpolate it does not set up per triangle.
const char* const kVertexShaderBody = R"glsl(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aTexcoord0;
layout(location = 4) in vec2 aTexcoord1;
layout(location = 5) in vec2 aTexcoord2;
layout(location = 6) in vec2 aTexcoord3;
#if HAS_TANGENTS
layout(location = 7) in vec4 aTangent;
// -1 where the model-view transform mirrors (its determinant is negative), else 1: mirroring
// turns the handedness of the tangent frame.
uniform float uHandedness;
#endif

uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform float uPointSize;
#if SCALED_POINTS
// Pixels per unit of the point size at distance 1 (at any distance when orthographic), and the
// limits of the diameter in pixels.
uniform float uPointScale;
uniform vec2 uPointSizeRange;
#endif

out vec3 vViewPosition;
#if HAS_NORMALS
out vec3 vNormal;
#endif
#if HAS_COLORS
out vec4 vColor;
#else
out float vWhite;
#endif
#if HAS_TEXCOORDS
out vec2 vTexcoord[4];
#endif
#if HAS_TANGENTS
out vec4 vTangent;
#endif

void main() {
  vec4 viewPosition = uModelView * vec4(aPosition, 1.0);
  vViewPosition = viewPosition.xyz;
#if HAS_NORMALS
  vNormal = uNormalMatrix * aNormal;
#endif
#if HAS_COLORS
  vColor = aColor;
#else
  vWhite = aColor.a;
#endif
#if HAS_TEXCOORDS
  vTexcoord[0] = aTexcoord0;
  vTexcoord[1] = aTexcoord1;
  vTexcoord[2] = aTexcoord2;
  vTexcoord[3] = aTexcoord3;
#endif
#if HAS_TANGENTS
  vTangent = vec4(mat3(uModelView) * aTangent.xyz, aTangent.w * uHandedness);
#endif
  gl_Position = uProjection * viewPosition;
#if SCALED_POINTS
  gl_PointSize = clamp(uPointSize * uPointScale / max(gl_Position.w, 1e-6), uPointSizeRange.x,
                       uPointSizeRange.y);
#else
  gl_PointSize = uPointSize;
#endif
}
)glsl";

const char* const kFragmentShaderBody = R"glsl(
in vec3 vViewPosition;
#if HAS_NORMALS
in vec3 vNormal;
#else
// Never read: without normals the normal comes from derivatives or faces the eye.
const vec3 vNormal = vec3(0.0, 0.0, 1.0);
#endif
#if HAS_COLORS
in vec4 vColor;
vec4 vertexColor() {
  return vColor;
}
#else
// Without colours the attribute reads white. An interpolated 1 is not always exactly 1, so one
// component of it is still interpolated and stands for all four, which is bit for bit what
// interpolating the whole colour gives (a constant here would change some fragments by a step).
in float vWhite;
vec4 vertexColor() {
  return vec4(vWhite);
}
#endif
#if HAS_TEXCOORDS
in vec2 vTexcoord[4];
#else
const vec2 vTexcoord[4] = vec2[4](vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0));
#endif
#if HAS_TANGENTS
in vec4 vTangent;
#endif

out vec4 fragColor;

// One material slot: a constant (linear colour, or a number in .r) or a texture sampled with a
// texture-coordinate channel and a contents transform, its channels mapped where the slot maps
// them, and multiplied by a factor.
struct MaterialMap {
  vec4 value;
  vec4 factor;
  bool textured;
  int channel;
  mat3 transform;
  mat4 channels;
  vec4 offset;
};

uniform MaterialMap uDiffuse;
uniform MaterialMap uEmission;
uniform MaterialMap uNormalMap;
uniform MaterialMap uMetalness;
uniform MaterialMap uRoughness;
uniform MaterialMap uOcclusion;
uniform MaterialMap uTransparent;
uniform MaterialMap uSpecular;
uniform sampler2D uDiffuseTexture;
uniform sampler2D uEmissionTexture;
uniform sampler2D uNormalTexture;
uniform sampler2D uMetalnessTexture;
uniform sampler2D uRoughnessTexture;
uniform sampler2D uOcclusionTexture;
uniform sampler2D uTransparentTexture;
uniform sampler2D uSpecularTexture;

uniform int uLightingModel;
uniform float uEmissionIntensity;
uniform float uNormalIntensity;
uniform float uShininess;
uniform float uTransparency;
uniform bool uIgnoresAlpha;
#if ALPHA_CUTOFF
uniform float uAlphaCutoff;
#endif
uniform bool uTransparencyFromLuminance;
uniform bool uHasTransparentMap;
uniform bool uHasNormalMap;
// 1 when the normal map's green channel points up its image, -1 when it points down.
uniform float uNormalMapGreen;
// 0: interpolated vertex normals; 1: the face normal from screen derivatives; 2: facing the eye.
uniform int uNormalSource;
uniform bool uOrthographic;

uniform vec3 uAmbientLight;
uniform int uLightCount;
uniform int uLightType[8];  // 1 directional, 2 omni, 3 spot
uniform vec3 uLightColor[8];
uniform vec3 uLightPosition[8];
uniform vec3 uLightDirection[8];
uniform vec2 uLightCone[8];  // cosines of the inner and outer half angles

const float PI = 3.14159265358979;

vec2 mapCoordinates(MaterialMap map) {
  vec2 uv = vTexcoord[clamp(map.channel, 0, 3)];
  return (map.transform * vec3(uv, 1.0)).xy;
}

// Whether the slot of a texture unit samples an image (else it is its constant alone), and whether
// it maps the image's channels. Both are constants of the program, so what a slot does not do is
// compiled out of it: the software rasteriser compiles every program again for each combination
// of textures bound, and code for unused slots would cost time each time.
bool slotSamples(int unit) {
  return (TEXTURED_SLOTS & (1 << unit)) != 0;
}
bool slotMaps(int unit) {
  return (MAPPED_SLOTS & (1 << unit)) != 0;
}

// A texel as the slot reads it: each channel a weighted sum of the texel's channels plus an
// offset (one channel of a packed image, an alpha ignored), where the slot maps them.
vec4 mapTexel(MaterialMap map, int unit, vec4 texel) {
  return slotMaps(unit) ? clamp(map.channels * texel + map.offset, 0.0, 1.0) : texel;
}

vec4 sampleMap(MaterialMap map, sampler2D textureUnit, int unit) {
  if (!slotSamples(unit) || !map.textured) {
    return map.value;
  }
  return mapTexel(map, unit, texture(textureUnit, mapCoordinates(map))) * map.factor;
}

// Tangent frame from screen-space derivatives of position and texture coordinates, so normal
// maps work without tangent data: x along dp/du, y along −dp/dv (v runs down the image, so that
// is toward its top row), z the normal.
mat3 cotangentFrame(vec3 n, vec3 p, vec2 uv) {
  vec3 dp1 = dFdx(p);
  vec3 dp2 = dFdy(p);
  vec2 duv1 = dFdx(uv);
  vec2 duv2 = dFdy(uv);
  vec3 dp2perp = cross(dp2, n);
  vec3 dp1perp = cross(n, dp1);
  vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
  vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
  float scale = max(dot(t, t), dot(b, b));
  if (scale <= 0.0) {
    return mat3(vec3(0.0), vec3(0.0), n);
  }
  float invmax = inversesqrt(scale);
  return mat3(t * invmax, -b * invmax, n);
}

// The frame a normal map's texels are given in around the normal `n` (turned toward the eye on
// a back face, and the frame with it): x along the texture's u, y toward the image's top row.
mat3 tangentFrame(vec3 n, vec2 uv) {
#if HAS_TANGENTS
  // The geometry's own tangent, made perpendicular to the normal; the bitangent is n × t turned
  // by the tangent's handedness sign.
  vec3 t = vTangent.xyz - n * dot(n, vTangent.xyz);
  if (dot(t, t) > 1e-30) {
    float facing = gl_FrontFacing ? 1.0 : -1.0;
    t = normalize(t) * facing;
    return mat3(t, cross(n, t) * (vTangent.w < 0.0 ? -facing : facing), n);
  }
#endif
  // Derivatives give the same tangent and bitangent from either side of a face; turned with the
  // normal on a back face, the frame is the front's turned around (as the geometry's own turns),
  // so what bulges out of the front is a hollow seen from behind.
  mat3 frame = cotangentFrame(n, vViewPosition, uv);
  if (!gl_FrontFacing) {
    frame[0] = -frame[0];
    frame[1] = -frame[1];
  }
  return frame;
}

// A zero vector has no direction: a vertex without a normal of its own (a line or point vertex
// beside faces, a normal that cancelled out) and a face too thin for derivatives face the eye.
vec3 surfaceNormal(vec3 view) {
  vec3 n;
  if (uNormalSource == 0) {
    if (dot(vNormal, vNormal) <= 1e-30) {
      return view;
    }
    n = normalize(vNormal);
    if (!gl_FrontFacing) {
      n = -n;
    }
  } else if (uNormalSource == 1) {
    n = cross(dFdx(vViewPosition), dFdy(vViewPosition));
    if (dot(n, n) <= 1e-30) {
      return view;
    }
    n = normalize(n);
    if (dot(n, view) < 0.0) {
      n = -n;
    }
  } else {
    return view;
  }
  if (slotSamples(NORMAL_UNIT) && uHasNormalMap) {
    vec2 uv = mapCoordinates(uNormalMap);
    vec3 mapped = mapTexel(uNormalMap, NORMAL_UNIT, texture(uNormalTexture, uv)).xyz * 2.0 - 1.0;
    mapped.y *= uNormalMapGreen;
    mapped.xy *= uNormalIntensity;
    vec3 perturbed = tangentFrame(n, uv) * mapped;
    if (dot(perturbed, perturbed) > 0.0) {
      n = normalize(perturbed);
    }
  }
  return n;
}

float spotFactor(int i, vec3 towardLight) {
  float c = dot(-towardLight, uLightDirection[i]);
  vec2 cone = uLightCone[i];
  return cone.x > cone.y ? smoothstep(cone.y, cone.x, c) : step(cone.y, c);
}

void main() {
#if SCALED_POINTS
  // Round points: the corners of the square sprite are not drawn.
  vec2 fromCentre = gl_PointCoord - vec2(0.5);
  if (dot(fromCentre, fromCentre) > 0.25) {
    discard;
  }
#endif
  vec4 diffuse = sampleMap(uDiffuse, uDiffuseTexture, DIFFUSE_UNIT) * vertexColor();
  float coverage = 1.0;
  if (uHasTransparentMap) {
    vec4 t = sampleMap(uTransparent, uTransparentTexture, TRANSPARENT_UNIT);
    coverage = uTransparencyFromLuminance ? 1.0 - dot(t.rgb, vec3(0.2126, 0.7152, 0.0722)) : t.a;
  }
  float alpha = clamp(diffuse.a * coverage * uTransparency, 0.0, 1.0);
  // A fragment whose colour is not a number (seen exactly edge-on) stays undrawn.
  if (uIgnoresAlpha && !isnan(diffuse.a)) {
    alpha = 1.0;
  }
#if ALPHA_CUTOFF
  // A cut-out: what is below the cutoff is not drawn, the rest is opaque.
  if (alpha < uAlphaCutoff) {
    discard;
  }
  alpha = 1.0;
#endif

  vec3 color;
  if (uLightingModel == 0) {
    color = diffuse.rgb;
  } else {
    vec3 view = uOrthographic ? vec3(0.0, 0.0, 1.0) : normalize(-vViewPosition);
    vec3 n = surfaceNormal(view);
    float occlusion = sampleMap(uOcclusion, uOcclusionTexture, OCCLUSION_UNIT).r;
    vec3 base = diffuse.rgb;
    float metalness = clamp(sampleMap(uMetalness, uMetalnessTexture, METALNESS_UNIT).r, 0.0, 1.0);
    float roughness = clamp(sampleMap(uRoughness, uRoughnessTexture, ROUGHNESS_UNIT).r, 0.03, 1.0);
    vec3 specularColor = sampleMap(uSpecular, uSpecularTexture, SPECULAR_UNIT).rgb;
    vec3 f0 = mix(vec3(0.04), base, metalness);

    if (uLightingModel == 4) {
      color = uAmbientLight * mix(base * (1.0 - metalness), f0, metalness) * occlusion;
    } else {
      color = uAmbientLight * base * occlusion;
    }
    for (int i = 0; i < uLightCount; ++i) {
      vec3 towardLight;
      float factor = 1.0;
      if (uLightType[i] == 1) {
        towardLight = -uLightDirection[i];
      } else {
        towardLight = normalize(uLightPosition[i] - vViewPosition);
        if (uLightType[i] == 3) {
          factor = spotFactor(i, towardLight);
        }
      }
      float nDotL = dot(n, towardLight);
      if (nDotL <= 0.0 || factor <= 0.0) {
        continue;
      }
      vec3 radiance = uLightColor[i] * factor;
      if (uLightingModel == 4) {
        vec3 h = normalize(towardLight + view);
        float nDotV = max(dot(n, view), 1e-4);
        float nDotH = max(dot(n, h), 0.0);
        float a = roughness * roughness;
        float a2 = a * a;
        float d = nDotH * nDotH * (a2 - 1.0) + 1.0;
        float distribution = a2 / (PI * d * d);
        float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
        float geometry = nDotV / (nDotV * (1.0 - k) + k) * nDotL / (nDotL * (1.0 - k) + k);
        vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - max(dot(view, h), 0.0), 5.0);
        vec3 specular = distribution * geometry * fresnel / (4.0 * nDotV * nDotL + 1e-4);
        vec3 diffuseTerm = (1.0 - fresnel) * (1.0 - metalness) * base;
        // Scaled by pi so a nominal light lights a white surface as the lambert model does.
        color += (diffuseTerm + specular * PI) * radiance * nDotL;
      } else {
        color += base * radiance * nDotL;
        if (uLightingModel == 2) {
          vec3 h = normalize(towardLight + view);
          color += specularColor * pow(max(dot(n, h), 0.0), uShininess) * radiance;
        } else if (uLightingModel == 3) {
          vec3 r = reflect(-towardLight, n);
          color += specularColor * pow(max(dot(r, view), 0.0), uShininess) * radiance;
        }
      }
    }
    color += sampleMap(uEmission, uEmissionTexture, EMISSION_UNIT).rgb * uEmissionIntensity;
  }
  fragColor = vec4(clamp(color, 0.0, 1.0) * alpha, alpha);
}
)glsl";

std::string withPrologue(const ShaderVariant& variant, const char* body) {
  const auto define = [](const char* name, unsigned value) {
    return std::string("#define ") + name + " " + std::to_string(value) + "\n";
  };
  return "#version 330 core\n" + define("HAS_NORMALS", variant.normals) +
         define("HAS_COLORS", variant.colors) + define("HAS_TEXCOORDS", variant.texcoords) +
         define("ALPHA_CUTOFF", variant.alphaCutoff) +
         define("SCALED_POINTS", variant.scaledPoints) + define("HAS_TANGENTS", variant.tangents) +
         define("TEXTURED_SLOTS", variant.texturedSlots) +
         define("MAPPED_SLOTS", variant.mappedSlots) + define("DIFFUSE_UNIT", kDiffuseUnit) +
         define("EMISSION_UNIT", kEmissionUnit) + define("NORMAL_UNIT", kNormalUnit) +
         define("METALNESS_UNIT", kMetalnessUnit) + define("ROUGHNESS_UNIT", kRoughnessUnit) +
         define("OCCLUSION_UNIT", kOcclusionUnit) + define("TRANSPARENT_UNIT", kTransparentUnit) +
         define("SPECULAR_UNIT", kSpecularUnit) + body;
}

}  // namespace

std::string vertexShaderSource(const ShaderVariant& variant) {
  return withPrologue(variant, kVertexShaderBody);
}

std::string fragmentShaderSource(const ShaderVariant& variant) {
  return withPrologue(variant, kFragmentShaderBody);
}

}  // namespace orvanel::gpu::detail
