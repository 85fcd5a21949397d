#pragma once

#include "platform/image/rgba_image.h"

namespace orvanel::gpu {
class OffscreenRenderer;
}  // namespace orvanel::gpu

namespace orvanel::sg {
class Node;
class Scene;
}  // namespace orvanel::sg

namespace orvanel::detail {

/// What an off-screen render is for, which decides how its failures are reported.
enum class CaptureRole {
  /// A single view: no device is ModelRenderError's gpuUnavailable; any other failure of
  /// the renderer passes through as it is.
  singleView,
  /// A view of a contact sheet or a pose page: no device is ContactSheetRenderError's
  /// gpuUnavailable, any other failure of the renderer its imageConversionFailed.
  sheetView,
};

/// Renders `scene` seen from `pointOfView` at `width` x `height` pixels with `renderer`, mapping
/// the renderer's errors to the program's as `role` says. The one place where GPU errors become
/// render errors.
image::RgbaImage renderCapture(gpu::OffscreenRenderer& renderer, const sg::Scene& scene,
                               const sg::Node& pointOfView, int width, int height,
                               CaptureRole role);

}  // namespace orvanel::detail
