/*
 * Runs one off-screen render and converts a gpu::GpuError from it according to the capture role.
 * Exceptions of any other type leave uncaught.
 */
#include "render/detail/capture_rendering.h"

#include "platform/gpu/gpu_error.h"
#include "platform/gpu/offscreen_renderer.h"
#include "render/contact_sheet_render_error.h"
#include "render/model_render_error.h"

namespace orvanel::detail {

image::RgbaImage renderCapture(gpu::OffscreenRenderer& renderer, const sg::Scene& scene,
                               const sg::Node& pointOfView, int width, int height,
                               CaptureRole role) {
  try {
    return renderer.render(scene, pointOfView, width, height);
  } catch (const gpu::GpuError& error) {
    const bool noDevice = error.kind() == gpu::GpuError::Kind::deviceUnavailable;
    if (role == CaptureRole::singleView) {
      if (noDevice) {
        throw ModelRenderError(ModelRenderError::Kind::gpuUnavailable);
      }
      // A bare rethrow keeps the original GpuError object, with its kind and message.
      throw;
    }
    throw ContactSheetRenderError(noDevice ? ContactSheetRenderError::Kind::gpuUnavailable
                                           : ContactSheetRenderError::Kind::imageConversionFailed);
  }
}

}  // namespace orvanel::detail
