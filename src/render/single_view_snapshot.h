#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image/rgba_image.h"
#include "render/render_background.h"
#include "types/camera_state.h"

namespace orvanel::gpu {
class OffscreenRenderer;
}
namespace orvanel::sg {
class Node;
class Scene;
}  // namespace orvanel::sg

namespace orvanel {

/// The single-view road: one off-screen image of a copy of the scene's top-level content (no
/// camera children, no selection or interaction overlays) seen from a camera state, and its PNG.
namespace SingleViewSnapshot {

/// What a single view renders: the copy of the source scene's top-level content (whose copied
/// children bring the controller's lights) and the camera, built from a camera state, it is seen
/// from. The source scene is never changed.
struct Capture {
  std::shared_ptr<sg::Scene> scene;
  std::shared_ptr<sg::Node> camera;
};

/// The copy of `scene` seen from `cameraState`.
Capture capture(const sg::Scene& scene, const CameraState& cameraState);

/// Renders the capture over a clear background at `width` × `height` without antialiasing.
/// Throws ModelRenderError (gpuUnavailable) when no GPU context can be made, gpu::GpuError for
/// other renderer failures.
image::RgbaImage snapshot(gpu::OffscreenRenderer& renderer, const Capture& capture, int width,
                          int height);

/// The PNG bytes of the image: encoded directly for a transparent background, otherwise
/// composited once over the background colour. Throws ContactSheetRenderError
/// (bitmapCreationFailed, pngEncodingFailed) when the canvas or encoder fails.
std::vector<std::uint8_t> pngData(const image::RgbaImage& image,
                                  const RenderBackground& background);

}  // namespace SingleViewSnapshot

}  // namespace orvanel
