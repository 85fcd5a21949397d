#pragma once

#include <cstdint>
#include <vector>

#include "platform/image/rgba_image.h"
#include "render/render_background.h"
#include "types/camera_state.h"

namespace orvanel::gpu {
class OffscreenRenderer;
}
namespace orvanel::sg {
class Scene;
}

namespace orvanel {

/// The single-view road: one off-screen image of a copy of the scene's top-level content (no
/// camera children, no selection or interaction overlays) seen from a camera state, and its PNG.
namespace SingleViewSnapshot {

/// Renders the copy over a clear background at `width` × `height` without antialiasing; the
/// copied children bring the controller's lights. The source scene is never changed. Throws
/// ModelRenderError (gpuUnavailable) when no GPU context can be made, gpu::GpuError for
/// other renderer failures.
image::RgbaImage snapshot(gpu::OffscreenRenderer& renderer, const sg::Scene& scene,
                          const CameraState& cameraState, int width, int height);

/// The PNG bytes of the image: encoded directly for a transparent background, otherwise
/// composited once over the background colour. Throws ContactSheetRenderError
/// (bitmapCreationFailed, pngEncodingFailed) when the canvas or encoder fails.
std::vector<std::uint8_t> pngData(const image::RgbaImage& image,
                                  const RenderBackground& background);

}  // namespace SingleViewSnapshot

}  // namespace orvanel
