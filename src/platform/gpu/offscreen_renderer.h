#pragma once

#include <memory>

#include "platform/image/rgba_image.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace orvanel::gpu {

/// The largest viewport side a render accepts.
inline constexpr int kMaximumViewportSide = 16384;

struct RendererOptions {
  /// Makes every render fail as if no device existed, without touching EGL (lets callers test
  /// how they report a missing GPU).
  bool simulateMissingDevice = false;
};

namespace detail {
struct RenderDevice;
}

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
/// antialiasing. Uploads are kept for the next render, which uses again the geometry sources,
/// elements and images it shares with this one (the views of a contact sheet, the poses of a
/// series) and releases the rest; the renderer's end releases everything.
class OffscreenRenderer {
 public:
  explicit OffscreenRenderer(RendererOptions options = {});
  ~OffscreenRenderer();

  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  /// Renders `scene` seen from `pointOfView` (its camera; a default camera when it has none) into
  /// a width × height image, top row first, over the scene's background (transparent when it has
  /// none). The point of view need not be part of the scene.
  /// Throws GpuError: deviceUnavailable when no EGL display or context can be made (or when the
  /// options simulate that), invalidViewport for a side below 1 or above kMaximumViewportSide,
  /// renderFailed when the driver refuses the frame. Throws std::bad_alloc, before asking the
  /// driver, when what it would ask for (the room to load and start it, buffers it copies,
  /// textures, the framebuffer, room to draw) does not fit the memory left, and when the driver
  /// reports running out.
  image::RgbaImage render(const sg::Scene& scene, const sg::Node& pointOfView, int width,
                          int height);

 private:
  // The device with its context current: opened by the first call.
  detail::RenderDevice& currentDevice();

  RendererOptions options_;
  std::unique_ptr<detail::RenderDevice> device_;
};

}  // namespace orvanel::gpu
