#include "render/single_view_snapshot.h"

#include "platform/image/image_error.h"
#include "platform/image/png_codec.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "render/contact_sheet_canvas.h"
#include "render/contact_sheet_render_error.h"
#include "render/detail/capture_copy.h"
#include "render/detail/capture_rendering.h"

namespace orvanel::SingleViewSnapshot {

Capture capture(const sg::Scene& scene, const CameraState& cameraState) {
  // Rendered over a clear background: the colour is composited once, by pngData.
  auto snapshotScene = sg::Scene::make();
  for (const std::shared_ptr<sg::Node>& child : scene.rootNode()->children()) {
    if (!detail::isLeftOutOfCaptures(*child)) {
      snapshotScene->rootNode()->addChild(detail::captureClone(*child));
    }
  }
  const glm::dvec3 position(cameraState.position.x, cameraState.position.y, cameraState.position.z);
  std::shared_ptr<sg::Node> camera = detail::makeCaptureCamera(
      cameraState, detail::captureFarPlane(*snapshotScene->rootNode(), position));
  snapshotScene->rootNode()->addChild(camera);
  return Capture{std::move(snapshotScene), std::move(camera)};
}

image::RgbaImage snapshot(gpu::OffscreenRenderer& renderer, const Capture& capture, int width,
                          int height) {
  return detail::renderCapture(renderer, *capture.scene, *capture.camera, width, height,
                               detail::CaptureRole::singleView);
}

std::vector<std::uint8_t> pngData(const image::RgbaImage& image,
                                  const RenderBackground& background) {
  const std::optional<image::SrgbColor> fill = detail::backgroundFill(background);
  if (!fill) {
    try {
      return image::encodePng(image);
    } catch (const image::ImageError&) {
      // The composite road below takes over.
    }
  }
  ContactSheetCanvas canvas(image.width, image.height, fill);
  canvas.draw(image, image::CanvasRect{0, 0, image.width, image.height});
  return canvas.encodePng(RenderCancellation());
}

}  // namespace orvanel::SingleViewSnapshot
