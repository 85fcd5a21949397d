/*
 * Carries out a frame plan on the current OpenGL context. `draw` binds the target, uploads every
 * image the plan's materials sample, sets the fixed frame state and clears. `drawItems` then walks
 * the plan's draws in order: it picks a shader variant from each draw's geometry, element and
 * material, sets the frame's uniforms once per program and the material's whenever the program or
 * material changes, and applies the draw's blend, cull and depth state. `drawElements` cuts each
 * element's primitives at the plan's piece ends, and `finishPiece` fences each piece, waits for
 * the one before it and checks for cancellation. `endDrawing` and `resources.endFrame` run whether
 * drawing finishes or throws; the image is read back only when it finishes.
 */
#include "platform/gpu/frame_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/gpu/color_space.h"
#include "platform/gpu/frame_plan_coverage.h"
#include "platform/gpu/gpu_resources.h"
#include "platform/gpu/render_target.h"
#include "platform/gpu/shader_sources.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::gpu::detail {
namespace {

// Which slots hold colours (decoded from sRGB) and which hold data.
enum class SlotKind { color, data };

// One material property's inputs to the shader: the uniform struct's name, the sampler uniform,
// the texture unit (also the slot's bit in the variant's masks), colour or data, and the value
// used without contents.
struct Slot {
  const char* uniform;
  const char* sampler;
  int unit;
  SlotKind kind;
  glm::vec4 fallback;  // used when the property is empty or its image is unusable
};

constexpr float kDefaultRoughness = 0.5f;

const Slot kDiffuseSlot{"uDiffuse", "uDiffuseTexture", kDiffuseUnit, SlotKind::color,
                        glm::vec4(1.0f)};
const Slot kEmissionSlot{"uEmission", "uEmissionTexture", kEmissionUnit, SlotKind::color,
                         glm::vec4(0, 0, 0, 1)};
const Slot kNormalSlot{"uNormalMap", "uNormalTexture", kNormalUnit, SlotKind::data,
                       glm::vec4(0, 0, 1, 1)};
const Slot kMetalnessSlot{"uMetalness", "uMetalnessTexture", kMetalnessUnit, SlotKind::data,
                          glm::vec4(0, 0, 0, 1)};
const Slot kRoughnessSlot{"uRoughness", "uRoughnessTexture", kRoughnessUnit, SlotKind::data,
                          glm::vec4(kDefaultRoughness, kDefaultRoughness, kDefaultRoughness, 1)};
const Slot kOcclusionSlot{"uOcclusion", "uOcclusionTexture", kOcclusionUnit, SlotKind::data,
                          glm::vec4(1.0f)};
const Slot kTransparentSlot{"uTransparent", "uTransparentTexture", kTransparentUnit,
                            SlotKind::color, glm::vec4(1.0f)};
const Slot kSpecularSlot{"uSpecular", "uSpecularTexture", kSpecularUnit, SlotKind::color,
                         glm::vec4(0, 0, 0, 1)};

// Every slot with the material property it draws.
const std::pair<const Slot*, sg::MaterialProperty sg::Material::*> kMaterialSlots[] = {
    {&kDiffuseSlot, &sg::Material::diffuse},
    {&kEmissionSlot, &sg::Material::emission},
    {&kNormalSlot, &sg::Material::normal},
    {&kMetalnessSlot, &sg::Material::metalness},
    {&kRoughnessSlot, &sg::Material::roughness},
    {&kOcclusionSlot, &sg::Material::ambientOcclusion},
    {&kTransparentSlot, &sg::Material::transparent},
    {&kSpecularSlot, &sg::Material::specular},
};

// Whether a slot samples its property's image as sRGB colour.
bool samplesSrgb(const Slot& slot, const sg::MaterialProperty& property) {
  // An encoding set on the property wins; without one, colour slots read sRGB and data slots read
  // linear, so a normal image with no encoding is read as data.
  return property.imageEncoding ? *property.imageEncoding == sg::ImageEncoding::srgb
                                : slot.kind == SlotKind::color;
}

// The images the plan's materials sample, each with the encoding its slot reads it in.
std::vector<GpuResources::TextureUse> texturesSampled(const FramePlan& plan) {
  std::vector<GpuResources::TextureUse> uses;
  // Each material is visited once however many draws share it; the list may still name an image
  // more than once, from several slots or materials.
  std::unordered_set<const sg::Material*> seen;
  for (const DrawItem& item : plan.draws) {
    if (item.material == nullptr || !seen.insert(item.material).second) {
      continue;
    }
    for (const auto& [slot, member] : kMaterialSlots) {
      const sg::MaterialProperty& property = item.material->*member;
      // Only properties holding an image whose decoded data is present are uploaded.
      if (const sg::MaterialImage* image = property.image(); image != nullptr && image->image) {
        uses.push_back({image->image, samplesSrgb(*slot, property)});
      }
    }
  }
  return uses;
}

// Builds a field name of a slot's uniform struct, e.g. "uDiffuse" and "value" give
// "uDiffuse.value".
std::string member(const char* uniform, const char* field) {
  return std::string(uniform) + "." + field;
}

// Keeps the 2D part of the 4×4 transform as a homogeneous 3×3: the x and y of columns 0 and 1 plus
// the x and y translation of column 3; e.g. a translation by (0.5, 0.25) becomes a third column
// (0.5, 0.25, 1). Anything in z is dropped.
glm::mat3 textureTransform(const glm::dmat4& m) {
  return glm::mat3(glm::vec3(m[0][0], m[0][1], 0), glm::vec3(m[1][0], m[1][1], 0),
                   glm::vec3(m[3][0], m[3][1], 1));
}

int shaderLightingModel(sg::LightingModel model) {
  switch (model) {
    case sg::LightingModel::constant:
      return kShaderConstant;
    case sg::LightingModel::lambert:
      return kShaderLambert;
    case sg::LightingModel::phong:
      return kShaderPhong;
    case sg::LightingModel::physicallyBased:
      return kShaderPhysicallyBased;
    case sg::LightingModel::blinn:
      break;
  }
  // Blinn, and any model not listed above, uses the Blinn shader.
  return kShaderBlinn;
}

// Sets the bits of the slots that sample an image, and of those that map its channels.
void setSampledSlots(ShaderVariant& variant, const sg::Material& material) {
  // Both masks are cleared first, so no bit from an earlier material survives.
  variant.texturedSlots = 0;
  variant.mappedSlots = 0;
  for (const auto& [slot, member] : kMaterialSlots) {
    const sg::MaterialProperty& property = material.*member;
    if (const sg::MaterialImage* image = property.image(); image != nullptr && image->image) {
      // The bit index is the slot's texture unit.
      variant.texturedSlots |= 1u << slot->unit;
      // A textured slot whose image is not read as-is (its channels are remapped) also gets its
      // bit in `mappedSlots`.
      if (!property.readsImageAsIs()) {
        variant.mappedSlots |= 1u << slot->unit;
      }
    }
  }
}

// The geometry's tangents, when they carry their handedness sign (x, y, z, w).
std::shared_ptr<sg::GeometrySource> tangentsWithHandedness(const sg::Geometry& geometry) {
  std::shared_ptr<sg::GeometrySource> tangents =
      geometry.firstSource(sg::GeometrySemantic::tangent);
  // Only four-component tangents qualify; three-component ones give null, so the draw goes without
  // tangents.
  return tangents && tangents->componentsPerVector() == 4 ? tangents : nullptr;
}

// `drawItems` looks a program up by this variant, so two draws share a program only when every
// flag set here matches.
ShaderVariant variantOf(const sg::Geometry& geometry, const sg::GeometryElement& element,
                        const sg::Material& material) {
  ShaderVariant variant;
  variant.alphaCutoff = material.alphaCutoff.has_value();
  variant.scaledPoints =
      element.primitiveType() == sg::PrimitiveType::point && element.pointSizeIsInSceneUnits();
  variant.normals = geometry.firstSource(sg::GeometrySemantic::normal) != nullptr;
  variant.colors = geometry.firstSource(sg::GeometrySemantic::color) != nullptr;
  variant.texcoords = false;
  setSampledSlots(variant, material);
  // Texture coordinates count only when some slot is textured; the search stops at the first
  // channel that has a source.
  if (variant.texturedSlots != 0) {
    for (int channel = 0; channel < kTexcoordChannels && !variant.texcoords; ++channel) {
      variant.texcoords = geometry.texcoordSource(channel) != nullptr;
    }
  }
  // Tangents go with the vertex normals they were made for; without those the normal comes
  // from the faces, and the frame from the texture coordinates.
  variant.tangents = variant.texcoords && variant.normals &&
                     (variant.texturedSlots & (1u << kNormalUnit)) != 0 &&
                     tangentsWithHandedness(geometry) != nullptr;
  return variant;
}

// Sets a material's uniforms on the program in use (and binds its textures).
class DrawContext {
 public:
  // Holds references only; `drawItems` makes one each time the material changes.
  DrawContext(ShaderProgram& program, GpuResources& resources)
      : program_(program), resources_(resources) {}

  // Sets a slot's uniforms; returns whether it holds something (a texture or a value).
  bool setSlot(const Slot& slot, const sg::MaterialProperty& property) {
    glm::vec4 value = slot.fallback;
    bool textured = false;
    // `present` starts from whether the property has contents and is cleared only when its image
    // cannot be used.
    bool present = property.hasContents();
    if (const sg::Color* color = property.color()) {
      // Colours in colour slots are converted from sRGB with `linearColor`; data slots take the
      // components as they are.
      value = slot.kind == SlotKind::color
                  ? linearColor(color->red, color->green, color->blue, color->alpha)
                  : glm::vec4(static_cast<float>(color->red), static_cast<float>(color->green),
                              static_cast<float>(color->blue), static_cast<float>(color->alpha));
    } else if (const double* number = property.number()) {
      // A number fills red, green and blue with alpha 1, e.g. 0.3 gives (0.3, 0.3, 0.3, 1).
      value = glm::vec4(glm::vec3(static_cast<float>(*number)), 1.0f);
    } else if (const sg::MaterialImage* image = property.image()) {
      // The slot's unit is made active first: looking the texture up binds (and uploads) it on
      // the active unit, which must not be another slot's.
      glActiveTexture(GL_TEXTURE0 + slot.unit);
      const GlTexture* texture = resources_.texture(image->image, samplesSrgb(slot, property));
      if (texture != nullptr) {
        glBindTexture(GL_TEXTURE_2D, texture->id());
        // The sampler object, chosen from the property, is bound to the same unit as the texture.
        glBindSampler(slot.unit, resources_.sampler(property).id());
        textured = true;
      } else {
        // An image that could not be decoded leaves its factor (white or neutral without one).
        value = slot.fallback * glm::vec4(property.imageFactor);
        present = false;
      }
    }
    // Every field is set even for an empty property, as the program keeps its uniforms and would
    // otherwise show the previous material's values.
    program_.set(member(slot.uniform, "value").c_str(), value);
    program_.set(member(slot.uniform, "factor").c_str(), glm::vec4(property.imageFactor));
    program_.set(member(slot.uniform, "channels").c_str(), glm::mat4(property.imageChannels));
    program_.set(member(slot.uniform, "offset").c_str(), glm::vec4(property.imageOffset));
    program_.set(member(slot.uniform, "textured").c_str(), textured ? 1 : 0);
    program_.set(member(slot.uniform, "channel").c_str(), property.mappingChannel);
    program_.set(member(slot.uniform, "transform").c_str(),
                 textureTransform(property.contentsTransform));
    // The sampler uniform always names the slot's unit, whether or not a texture was bound there.
    program_.set(slot.sampler, slot.unit);
    return present;
  }

  void setMaterial(const sg::Material& material) {
    program_.set("uLightingModel", shaderLightingModel(material.lightingModel));
    setSlot(kDiffuseSlot, material.diffuse);
    setSlot(kEmissionSlot, material.emission);
    // A colour or number in the normal slot sets its value, but only a usable image turns on
    // `uHasNormalMap`: `present` is true then while `image()` is null.
    const bool normalMap = setSlot(kNormalSlot, material.normal) && material.normal.image();
    setSlot(kMetalnessSlot, material.metalness);
    setSlot(kRoughnessSlot, material.roughness);
    setSlot(kOcclusionSlot, material.ambientOcclusion);
    // Unlike the normal map, any contents count here: a colour, a number or a usable image.
    const bool transparentMap = setSlot(kTransparentSlot, material.transparent);
    setSlot(kSpecularSlot, material.specular);
    program_.set("uEmissionIntensity", static_cast<float>(material.emission.intensity));
    program_.set("uNormalIntensity", static_cast<float>(material.normal.intensity));
    program_.set("uHasNormalMap", normalMap ? 1 : 0);
    program_.set("uNormalMapGreen",
                 material.normalMapGreen == sg::NormalMapGreen::down ? -1.0f : 1.0f);
    program_.set("uHasTransparentMap", transparentMap ? 1 : 0);
    program_.set("uTransparencyFromLuminance",
                 material.transparencyMode == sg::TransparencyMode::rgbZero ? 1 : 0);
    // Transparency is clamped to 0 … 1, e.g. 1.5 is set as 1.
    program_.set("uTransparency", static_cast<float>(std::clamp(material.transparency, 0.0, 1.0)));
    program_.set("uIgnoresAlpha", material.ignoresAlpha ? 1 : 0);
    // Only a material with a cutoff sets it; such a material also sets the variant's `alphaCutoff`
    // flag.
    if (material.alphaCutoff) {
      program_.set("uAlphaCutoff", static_cast<float>(*material.alphaCutoff));
    }
    // A negative shininess is set as 0.
    program_.set("uShininess", static_cast<float>(std::max(material.shininess, 0.0)));
  }

 private:
  ShaderProgram& program_;
  GpuResources& resources_;
};

void applyBlendMode(sg::BlendMode mode) {
  // Fragments are premultiplied; every mode keeps coverage in alpha as source-over does.
  GLenum equation = GL_FUNC_ADD;
  GLenum source = GL_ONE;
  GLenum destination = GL_ONE_MINUS_SRC_ALPHA;
  GLenum alphaSource = GL_ONE;
  GLenum alphaDestination = GL_ONE_MINUS_SRC_ALPHA;
  // With premultiplied colour: add gives src + dst, subtract gives dst − src, multiply gives
  // src·dst + dst·(1 − αsrc), screen gives src + dst·(1 − src), max gives the larger per channel.
  switch (mode) {
    case sg::BlendMode::alpha:
      break;
    case sg::BlendMode::add:
      destination = GL_ONE;
      break;
    case sg::BlendMode::subtract:
      equation = GL_FUNC_REVERSE_SUBTRACT;
      destination = GL_ONE;
      break;
    case sg::BlendMode::multiply:
      source = GL_DST_COLOR;
      break;
    case sg::BlendMode::screen:
      destination = GL_ONE_MINUS_SRC_COLOR;
      break;
    case sg::BlendMode::replace:
      destination = GL_ZERO;
      alphaDestination = GL_ZERO;
      break;
    case sg::BlendMode::max:
      equation = GL_MAX;
      destination = GL_ONE;
      break;
  }
  // Alpha is always added, so every mode but replace keeps source-over coverage, including
  // subtract and max.
  glBlendEquationSeparate(equation, GL_FUNC_ADD);
  glBlendFuncSeparate(source, destination, alphaSource, alphaDestination);
}

// With reversed depth nearer fragments hold greater values, so the test passes on GL_GREATER
// instead of GL_LESS.
void applyState(const DrawState& state, bool reversedDepth) {
  applyBlendMode(state.blendMode);
  glFrontFace(state.frontFace == FrontFace::clockwise ? GL_CW : GL_CCW);
  if (state.culling == FaceCulling::none) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(state.culling == FaceCulling::back ? GL_BACK : GL_FRONT);
  }
  // The depth test stays enabled so that writes without reads still work (GL_ALWAYS).
  glDepthFunc(!state.depthTest ? GL_ALWAYS : reversedDepth ? GL_GREATER : GL_LESS);
  glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
}

void setLights(ShaderProgram& program, const FramePlan& plan) {
  program.set("uAmbientLight", plan.ambientLight);
  // Lights past `kMaximumLights` are dropped; the first ones in plan order are kept.
  const int count = static_cast<int>(std::min<std::size_t>(plan.lights.size(), kMaximumLights));
  program.set("uLightCount", count);
  for (int i = 0; i < count; ++i) {
    const LightItem& light = plan.lights[static_cast<std::size_t>(i)];
    const std::string index = "[" + std::to_string(i) + "]";
    // Directional is 1, spot 3, any other type 2; ambient lights never reach this list, as
    // `planFrame` adds them to `ambientLight`.
    const int type = light.type == sg::LightType::directional ? 1
                     : light.type == sg::LightType::spot      ? 3
                                                              : 2;
    program.set(("uLightType" + index).c_str(), type);
    program.set(("uLightColor" + index).c_str(), light.color);
    program.set(("uLightPosition" + index).c_str(), light.position);
    program.set(("uLightDirection" + index).c_str(), light.direction);
    program.set(("uLightCone" + index).c_str(), glm::vec2(light.cosInner, light.cosOuter));
  }
}

// How many indices a run of n primitives of a draw mode takes: n · perPrimitive + extra.
struct IndexLayout {
  GLsizei perPrimitive;
  GLsizei extra;
};

IndexLayout indexLayout(GLenum mode) {
  switch (mode) {
    case GL_TRIANGLE_STRIP:
      return {1, 2};
    case GL_LINES:
      return {2, 0};
    case GL_POINTS:
      return {1, 0};
    default:
      return {3, 0};
  }
}

}  // namespace

void FrameDrawer::drawElements(const GpuElement& gpu, std::span<const std::uint32_t> pieceEnds) {
  // Indices first … first + count − 1: implied for a sequential element, else from its buffer.
  const IndexLayout layout = indexLayout(gpu.mode);
  const auto draw = [&gpu, layout](GLsizei begin, GLsizei end) {
    // E.g. triangles 2 … 4 (begin 2, end 5) give first 6 and count 9; in a strip they give first 2
    // and count 5, sharing two indices with the piece before.
    const GLsizei first = begin * layout.perPrimitive;
    const GLsizei count = (end - begin) * layout.perPrimitive + layout.extra;
    if (gpu.sequential) {
      glDrawArrays(gpu.mode, first, count);
      return;
    }
    // Byte offset into the bound index buffer: the element's start plus 4 bytes per skipped index.
    const auto offset = gpu.indices.offset + static_cast<std::uintptr_t>(first) * sizeof(GLuint);
    glDrawElements(gpu.mode, count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(offset));
  };
  // A strip of 6 indices gives (6 − 2) / 1 = 4 triangles; fewer indices than `extra` give 0, and
  // leftover indices that make no whole primitive (7 triangle indices give 2) are not drawn.
  const GLsizei primitives = std::max(gpu.count - layout.extra, 0) / layout.perPrimitive;
  GLsizei begin = 0;
  for (const std::uint32_t end : pieceEnds) {
    // Ends past the element's last primitive are clamped; an end not after `begin` draws nothing
    // but still finishes a piece, so each end remains a point where the run may stop.
    const GLsizei cut = static_cast<GLsizei>(std::min<std::uint32_t>(end, primitives));
    if (cut > begin) {
      draw(begin, cut);
      begin = cut;
    }
    finishPiece();
  }
  // The rest after the last end is drawn without finishing a piece; the next piece end, possibly
  // in a later element, closes it.
  if (primitives > begin) {
    draw(begin, primitives);
  }
}

void FrameDrawer::finishPiece() {
  // The fence follows every command issued so far, and the flush hands them to the driver before
  // the wait below.
  Fence issued(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  glFlush();
  if (previousPiece_) {
    constexpr GLuint64 kWaitNanoseconds = 100'000'000;
    // Waits in 100 ms steps until the earlier piece's fence gives anything other than a timeout.
    while (glClientWaitSync(previousPiece_.get(), 0, kWaitNanoseconds) == GL_TIMEOUT_EXPIRED) {
    }
  }
  // Replacing the pointer deletes the earlier fence through `FenceDeleter`.
  previousPiece_ = std::move(issued);
  // Cancellation is checked only after the wait, so when it throws at most the piece just issued
  // is still with the driver.
  checkProcessCancellation();
  if (betweenPieces_) {
    betweenPieces_();
  }
}

namespace {

// Puts back the state a frame's draws changed that the next frame does not set again.
void endDrawing() {
  // The frame turns sRGB writes on in `draw`, and draws may leave line polygon mode and a vertex
  // array bound.
  glBindVertexArray(0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_FRAMEBUFFER_SRGB);
}

}  // namespace

void FrameDrawer::drawItems(const FramePlan& plan) {
  GpuResources& resources = resources_;
  // Draws without a material use this one; it lives for the whole call, so its address can stand
  // in `currentMaterial`.
  const sg::Material defaultMaterial;
  // Each program in use holds its own uniforms: the frame's are set on its first draw, and the
  // material's again whenever the program changes.
  std::vector<const ShaderProgram*> framePrograms;
  // These track what the context already holds, so unchanged programs and materials are not set
  // again.
  ShaderProgram* currentProgram = nullptr;
  const sg::Material* currentMaterial = nullptr;
  for (const DrawItem& item : plan.draws) {
    const std::shared_ptr<sg::GeometryElement>& elementPointer =
        item.geometry->elements()[item.elementIndex];
    const sg::GeometryElement& element = *elementPointer;
    // Elements without indices are skipped before any state is set.
    if (element.indexCount() == 0) {
      continue;
    }
    const sg::Material& material = item.material ? *item.material : defaultMaterial;
    const ShaderVariant variant = variantOf(*item.geometry, element, material);
    ShaderProgram& program = programs_.program(variant);
    if (&program != currentProgram) {
      program.use();
      // `framePrograms` is local, so every frame sets its projection and lights again on each
      // program it uses.
      if (std::find(framePrograms.begin(), framePrograms.end(), &program) == framePrograms.end()) {
        program.set("uProjection", plan.projection);
        program.set("uOrthographic", plan.orthographic ? 1 : 0);
        setLights(program, plan);
        framePrograms.push_back(&program);
      }
      currentProgram = &program;
      // A newly used program does not hold this material's uniforms, even when the material is the
      // same as the last draw's.
      currentMaterial = nullptr;
    }
    // Materials are compared by address: two distinct materials with equal settings are each set.
    if (&material != currentMaterial) {
      DrawContext(program, resources).setMaterial(material);
      currentMaterial = &material;
    }
    // Tangents are bound only when the variant reads them.
    resources.bindGeometry(*item.geometry, variant.tangents);
    const GpuElement& gpu = resources.element(elementPointer);
    if (gpu.count == 0) {
      continue;
    }
    const bool hasNormals = item.geometry->firstSource(sg::GeometrySemantic::normal) != nullptr;
    // 0 when the geometry has vertex normals, otherwise 1 for triangle elements and 2 for the
    // rest.
    program.set("uNormalSource", hasNormals ? 0 : gpu.triangles ? 1 : 2);
    program.set("uModelView", item.modelView);
    program.set("uNormalMatrix", item.normalMatrix);
    if (variant.tangents) {
      // The sign flips when the transform mirrors, which the plan marks with a clockwise front
      // face.
      program.set("uHandedness", item.state.frontFace == FrontFace::clockwise ? -1.0f : 1.0f);
    }
    // Points sized in scene units get their size, scale and diameter range; all others get a fixed
    // diameter.
    if (variant.scaledPoints) {
      program.set("uPointSize", static_cast<float>(std::max(element.pointSize(), 0.0)));
      program.set("uPointScale", pointScale(plan, item.modelView));
      program.set("uPointSizeRange", glm::vec2(glm::max(pointDiameterLimits(element), 1.0)));
    } else {
      program.set("uPointSize", pointDiameter(element));
    }
    applyState(item.state, plan.reversedDepth);
    // Line mode is used only for triangle elements and is set on every draw, so a wireframe draw
    // does not carry over to the next.
    glPolygonMode(GL_FRONT_AND_BACK, item.state.wireframe && gpu.triangles ? GL_LINE : GL_FILL);
    drawElements(gpu, item.pieceEnds);
  }
}

image::RgbaImage FrameDrawer::draw(const FramePlan& plan, const RenderTarget& target) {
  target.bind();
  GpuResources& resources = resources_;
  resources.beginFrame();
  // Every texture is made before anything is drawn, so that each image's pixels can go as soon
  // as its textures exist.
  const std::vector<GpuResources::TextureUse> textures = texturesSampled(plan);
  resources.uploadTextures(textures);

  // The projection maps depth to 1 at the near plane and 0 at the far, so clip-space z must span 0
  // … 1.
  if (plan.reversedDepth) {
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  }
  glEnable(GL_FRAMEBUFFER_SRGB);
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_PROGRAM_POINT_SIZE);
  glDisable(GL_MULTISAMPLE);
  // Depth writes are turned on before the clear, which obeys the depth mask that a draw may have
  // turned off.
  glDepthMask(GL_TRUE);
  glClearColor(plan.clearColor.r, plan.clearColor.g, plan.clearColor.b, plan.clearColor.a);
  // Depth is cleared to the far value, 0 reversed and 1 otherwise, matching GL_GREATER and
  // GL_LESS.
  glClearDepth(plan.reversedDepth ? 0.0 : 1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  try {
    drawItems(plan);
  } catch (...) {
    // A frame stopped between pieces leaves the context ready for another.
    endDrawing();
    resources.endFrame();
    throw;
  }
  endDrawing();
  // The image is read after the draw state is put back and before the frame's resources are
  // released.
  image::RgbaImage image = target.read();
  resources.endFrame();
  return image;
}

}  // namespace orvanel::gpu::detail
