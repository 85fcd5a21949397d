#pragma once

#include <functional>
#include <memory>

#include "platform/gpu/frame_plan.h"
#include "platform/image/rgba_image.h"
#include "platform/memory/work_budget.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace orvanel::gpu {

/// The largest viewport side a render accepts.
inline constexpr int kMaximumViewportSide = 16384;

namespace detail {
struct RenderDevice;
}

struct RendererOptions {
  /// Makes every render fail as if no device existed, without touching EGL (lets callers test
  /// how they report a missing GPU).
  bool simulateMissingDevice = false;
};

/// How frames are cut into pieces and what happens between them.
struct FramePieceOptions {
  /// Where frames are cut; the defaults suit every viewport.
  detail::FramePieceLimits limits;
  /// Called after each piece of a frame is handed to the driver, once the run's cancellation was
  /// checked; what it throws stops the frame there (lets callers count pieces or stop a frame
  /// part-way).
  std::function<void()> betweenPieces;
};

/// Renders scene-graph scenes off-screen with OpenGL 3.3 core on an EGL display that needs no
/// window system (Mesa's llvmpipe when there is no GPU). The device is opened on the calling
/// thread by the first render and kept for the renderer's lifetime; constructing a renderer
/// touches no GPU.
///
/// A render draws the scene's visible tree from a point of view: triangles, strips, polygons,
/// lines and points; the constant, lambert, blinn, phong and physically based lighting models
/// with ambient, directional, omni and spot lights (no shadows); colour and data maps with wrap
/// modes, mapping channels and contents transforms; vertex colours (linear) multiplying the
/// diffuse colour; transparency, blend modes, wireframe, culling, depth switches, rendering order
/// and billboards. Shading is in linear light, the result sRGB with straight alpha, no
/// antialiasing. Before anything is drawn, the pixels the frame's primitives cover are estimated
/// and charged to the renderer's budget of covered pixels, which each frame raises by its own
/// pixels (memory::WorkBudget::addFramePixels): all the frames of one renderer (a single view,
/// the views of a contact sheet, the cells of a pose series) may cover a fixed amount plus a
/// multiple of the pixels they fill, so a model that stacks surfaces without end is refused
/// instead of drawn for hours, and a heavy view may use what lighter ones before it left; then
/// the frame is drawn
/// in pieces, never more than two in the driver's hands, and between them the run may stop (a
/// signal ends a frame within two pieces' time). Uploads are kept for the next render, which uses
/// again the geometry sources, elements and images it shares with this one (the views of a contact
/// sheet, the poses of a series) and releases the rest; the renderer's end releases everything.
class OffscreenRenderer {
 public:
  explicit OffscreenRenderer(RendererOptions options = {}, FramePieceOptions pieces = {});
  ~OffscreenRenderer();

  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  /// Renders `scene` seen from `pointOfView` (its camera; a default camera when it has none) into
  /// a width × height image, top row first, over the scene's background (transparent when it has
  /// none). The point of view need not be part of the scene.
  /// Throws GpuError: deviceUnavailable when no EGL display or context can be made (or when the
  /// options simulate that), invalidViewport for a side below 1 or above kMaximumViewportSide,
  /// renderFailed when the driver refuses the frame. Throws memory::WorkBudgetError, before
  /// drawing, when the frame would take the pixels covered past the renderer's budget, and
  /// RenderCancelledError when the run is told to stop while the frame is planned or drawn. Throws
  /// std::bad_alloc, before asking the driver, when what it would ask for (the room to load and
  /// start it, buffers it copies, textures, the framebuffer, room to draw) does not fit the memory
  /// left, and when the driver reports running out.
  image::RgbaImage render(const sg::Scene& scene, const sg::Node& pointOfView, int width,
                          int height);

 private:
  // The device with its context current: opened by the first call.
  detail::RenderDevice& currentDevice();

  RendererOptions options_;
  FramePieceOptions pieces_;
  // What the frames drawn so far were allowed to cover and covered.
  memory::WorkBudget frameBudget_;
  std::unique_ptr<detail::RenderDevice> device_;
};

}  // namespace orvanel::gpu
