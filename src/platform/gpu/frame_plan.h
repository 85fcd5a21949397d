#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/color.h"
#include "platform/scene/geometry.h"
#include "platform/scene/light.h"
#include "platform/scene/material.h"
#include "platform/scene/node.h"

namespace orvanel::memory {
class WorkBudget;
}

namespace orvanel::gpu::detail {

/// Which faces are dropped.
enum class FaceCulling { none, back, front };

/// The winding, as seen on screen, of the faces that count as the front: counter-clockwise,
/// unless the node's transform mirrors its geometry (a negative determinant turns every
/// counter-clockwise triangle clockwise).
enum class FrontFace { counterClockwise, clockwise };

/// Fixed-function state of one draw.
struct DrawState {
  sg::BlendMode blendMode = sg::BlendMode::alpha;
  FaceCulling culling = FaceCulling::back;
  bool depthTest = true;
  bool depthWrite = true;
  /// Faces drawn as their edges (fill mode lines); only affects triangle primitives.
  bool wireframe = false;
  FrontFace frontFace = FrontFace::counterClockwise;

  friend bool operator==(const DrawState&, const DrawState&) = default;
};

/// One draw call: one element of one geometry with its material, placed in view space.
struct DrawItem {
  const sg::Node* node = nullptr;
  const sg::Geometry* geometry = nullptr;
  std::size_t elementIndex = 0;
  /// Null when the geometry has no materials: the default material is used.
  const sg::Material* material = nullptr;
  glm::mat4 modelView{1.0f};
  glm::mat3 normalMatrix{1.0f};
  DrawState state;
  std::int64_t renderingOrder = 0;
  bool transparent = false;
  /// Distance of the node's origin from the camera plane (larger is farther).
  double viewDepth = 0;
  /// The pixels its primitives cover, estimated (see estimateCoverage).
  std::uint64_t coveredPixels = 0;
  /// The primitives (triangles, lines or points, counted in the order they are drawn) before
  /// which a piece of the frame ends, ascending: the piece is handed to the driver there and the
  /// run may stop. 0 ends the piece before the draw begins.
  std::vector<std::uint32_t> pieceEnds;
};

/// One light in view space; colour already in linear light and scaled by intensity / 1000.
struct LightItem {
  sg::LightType type = sg::LightType::omni;
  glm::vec3 color{1.0f};
  glm::vec3 position{0.0f};
  /// The direction the light shines in (directional and spot lights).
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  float cosInner = 1.0f;
  float cosOuter = 0.0f;
};

/// What to draw, in which order, with which state: everything the GL back end needs besides
/// the vertex data and images, computed without a device.
struct FramePlan {
  int width = 0;
  int height = 0;
  /// The projection maps depth to [0, 1] with the near plane at 1 and the far plane at 0
  /// (reversed depth) when `reversedDepth` is set, else to OpenGL's [-1, 1].
  glm::mat4 projection{1.0f};
  bool reversedDepth = true;
  bool orthographic = false;
  /// The background as linear, premultiplied colour.
  glm::vec4 clearColor{0.0f};
  /// Sum of the ambient lights.
  glm::vec3 ambientLight{0.0f};
  /// Directional, omni and spot lights.
  std::vector<LightItem> lights;
  /// Draws in submission order.
  std::vector<DrawItem> draws;
  /// The pixels all draws cover, estimated: each surface as often as it is drawn.
  std::uint64_t coveredPixels = 0;
};

/// The most triangles, lines or points one piece of a frame draws. A software rasterizer
/// (llvmpipe) bins a whole draw call before it rasterises any of it, so one call of a million
/// triangles holds about 100 MB of binned data; drawn in pieces of this size, at most two in the
/// driver's hands at a time, the binned memory is that of two pieces.
inline constexpr std::uint32_t kPiecePrimitives = 16384;
/// The most pixels one piece of a frame covers by the estimate (unless one primitive alone
/// covers more): small enough that the software rasterizer finishes a piece in well under a
/// second at the largest viewport, so that a run told to stop ends within about a second.
inline constexpr std::uint64_t kPieceCoveredPixels = std::uint64_t{4} << 20;

/// Where a frame is cut into pieces: the driver is given one piece at a time, never more than two
/// ahead of what it has finished, and between pieces the run may stop. The cuts leave the picture
/// as one whole draw makes it: the primitives keep their order.
struct FramePieceLimits {
  std::uint32_t primitives = kPiecePrimitives;
  std::uint64_t coveredPixels = kPieceCoveredPixels;
};

struct FrameSettings {
  int width = 1;
  int height = 1;
  sg::Color background = sg::Color::clear();
  bool reversedDepth = true;
  FramePieceLimits pieces;
  /// Charged with the frame's covered pixels as they are estimated, when given: a frame past
  /// its limit is refused before it is drawn.
  memory::WorkBudget* budget = nullptr;
};

/// Plans a frame of the tree under `root` seen from `cameraNode` (its camera, or the default
/// camera when the node has none). Hidden subtrees are skipped, billboards turned toward the
/// camera, and the draws ordered by rendering order, then opaque before transparent (opaque in
/// tree order, transparent from far to near). What each draw covers is estimated, charged to the
/// settings' budget and cut into pieces (estimateCoverage). Throws memory::WorkBudgetError
/// when the frame would cover more than its budget allows, RenderCancelledError when the run
/// is told to stop.
FramePlan planFrame(const sg::Node& root, const sg::Node& cameraNode,
                    const FrameSettings& settings);

/// The projection of a camera for a viewport aspect ratio (width / height).
glm::dmat4 projectionMatrix(const sg::Camera& camera, double aspect, bool reversedDepth);

/// Whether a material may produce partly transparent pixels (and so is sorted with the
/// transparent draws). A cut-out material, or one that ignores alpha, with the alpha blend mode
/// draws opaque pixels only.
bool isTransparent(const sg::Material& material);

}  // namespace orvanel::gpu::detail
