#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/contact_sheet_configuration.h"
#include "render/pose_render_page_plan.h"
#include "types/camera_state.h"
#include "types/render_cancellation.h"

namespace orvanel::gpu {
class OffscreenRenderer;
}
namespace orvanel::sg {
class Node;
class Scene;
}  // namespace orvanel::sg

namespace orvanel {

class PictureFindings;
class SceneController;

/// Renders contact sheets (the model from four or six fixed directions, one tile each, on a
/// canvas with gutters) and explicit-pose pages. Holds no state between calls.
class ContactSheetRenderService {
 public:
  explicit ContactSheetRenderService(gpu::OffscreenRenderer& renderer) : renderer_(renderer) {}

  /// The PNG bytes of one contact sheet of the model loaded in `controller`. The live scene is
  /// never drawn or changed: a frozen copy is made once and every tile renders its own clone of
  /// it with its own camera and head-light and double-sided materials. Progress is reported as
  /// (0, n) and then after each tile. `anyViewCovered`, when given, is set to whether any tile
  /// covers a pixel. Throws ContactSheetRenderError or RenderCancelledError.
  std::vector<std::uint8_t> renderPNG(
      SceneController& controller, const ContactSheetConfiguration& configuration,
      bool suppressInteractiveAnalysisOverlays,
      const std::function<void(const ContactSheetRenderProgress&)>& progress = {},
      const RenderCancellation& cancellation = {}, bool* anyViewCovered = nullptr);

  /// Checks a configuration in the fixed order layout, size, background, field of view and
  /// throws the first failure as ContactSheetRenderError.
  static void validate(const ContactSheetConfiguration& configuration);

  /// A copy of the scene's top-level content for capturing: cameras and the selection and
  /// interaction overlays left out, geometry and materials copied, actions and animations
  /// removed and paused. The source scene is not changed.
  static std::shared_ptr<sg::Scene> makeFrozenScene(const sg::Scene& source);

  /// Draws the pages of a pose plan from the live scene, in place: before the cells of a pose
  /// `applyPose` puts the model into it, `cameraState` gives each cell's camera, and each
  /// finished page's PNG goes to `writePage`. A pose camera node (and, for contact layouts, a
  /// fill light and double-sided materials) is added for the call and taken back on every exit.
  /// Each cell's view is noted in `findings` when given, with the pose and camera it was drawn
  /// with. Throws ContactSheetRenderError, RenderCancelledError, or the callbacks' errors
  /// unchanged.
  void renderExplicitPosePages(
      sg::Scene& scene, const PoseRenderPagePlan& plan, const RenderBackground& background,
      const std::function<void(int poseIndex)>& applyPose,
      const std::function<CameraState(const PoseRenderCell&)>& cameraState,
      const std::function<void(const PoseRenderPage&, const std::vector<std::uint8_t>&)>& writePage,
      const RenderCancellation& cancellation = {}, PictureFindings* findings = nullptr);

 private:
  gpu::OffscreenRenderer& renderer_;
};

}  // namespace orvanel
