/*
 * Renders every pose of a pose document into one PNG or a pose-series directory. It applies each
 * pose in turn to measure one box holding them all, plans the pages, settles a fixed or per-cell
 * fitted camera, and hands pose and camera callbacks to the contact-sheet page renderer or the
 * directory writer. BaseTransformGuard, built right after the runtime, puts posed nodes and the
 * vertex overlay back on every exit. Findings gathered while cells are drawn become warnings once
 * the base pose is restored.
 */
#include "render/explicit_pose_renderer.h"
#include "scene/camera_fit_viewpoint.h"

#include <algorithm>

#include "parts/explicit_pose_runtime_builder.h"
#include "platform/fs/atomic_file_writer.h"
#include "platform/scene/camera.h"
#include "platform/scene/node.h"
#include "render/contact_sheet_render_service.h"
#include "render/model_render_error.h"
#include "render/picture_findings.h"
#include "render/pose_render_page_planner.h"
#include "render/pose_series_directory_writer.h"
#include "render/scene_model_image_render_service.h"
#include "scene/camera_fitting.h"
#include "scene/posable_model_instances.h"
#include "scene/scene_controller.h"

namespace orvanel {

namespace {

// Padding factor handed to both camera fits, so single and contact cells share one framing rule.
constexpr double kPosePadding = 1.22;

// Restores every posed node on every exit of the pose road, and the vertex points with them.
class BaseTransformGuard {
 public:
  // Holds references only; in renderExplicitPoses the runtime is declared before the guard, so it
  // is still alive when the destructor runs.
  BaseTransformGuard(const ExplicitPoseRuntime& runtime, SceneController& controller)
      : runtime_(runtime), controller_(controller) {}
  ~BaseTransformGuard() {
    runtime_.restoreBaseTransforms();
    try {
      controller_.rebuildMeshVertexOverlay();
    } catch (...) {
      // The overlay is display only; an exit, normal or by an error, never fails on it.
    }
  }
  BaseTransformGuard(const BaseTransformGuard&) = delete;
  BaseTransformGuard& operator=(const BaseTransformGuard&) = delete;

 private:
  const ExplicitPoseRuntime& runtime_;
  SceneController& controller_;
};

// Ids in document order, the same order in which the bounds loop applies poses by index.
std::vector<std::string> poseIDs(const ExplicitPoseDocument& document) {
  std::vector<std::string> ids;
  ids.reserve(document.poses.size());
  for (const ExplicitModelPose& pose : document.poses) {
    ids.push_back(pose.id);
  }
  return ids;
}

}  // namespace

CameraState fittedPoseCameraState(SceneController& controller, const ModelRenderBounds& bounds,
                                  const PoseRenderCell& cell, ModelRenderLayout layout,
                                  std::optional<double> fieldOfView) {
  // Height is clamped to at least 1, so a zero-height frame gives width / 1 instead of a division
  // by zero; a 400 × 300 frame gives 1.333.
  const double aspect = static_cast<double>(cell.frame.width) /
                        static_cast<double>(std::max<std::int64_t>(cell.frame.height, 1));
  // The single layout uses the controller's own fit with the optional field of view. Other layouts
  // fit from the cell's viewpoint and fall back to the current camera's field of view.
  if (layout == ModelRenderLayout::single) {
    return controller.fittedCameraState(aspect, kPosePadding, fieldOfView, bounds);
  }
  return fittedCameraState(bounds, cell.viewpoint, aspect, kPosePadding,
                           fieldOfView.value_or(controller.currentCameraState().fieldOfView));
}

std::vector<ModelLoadDiagnostic> renderExplicitPoses(const ExplicitPoseDocument& document,
                                                     const std::string& modelSHA256,
                                                     ModelFormat importedFormat,
                                                     SceneController& controller,
                                                     const ModelRenderRequest& request,
                                                     gpu::OffscreenRenderer& renderer) {
  const ExplicitPoseRuntime runtime =
      makeExplicitPoseRuntime(posableModelInstances(controller), document.poses, importedFormat);
  // Built before the empty check, so even that throw restores the base transforms.
  const BaseTransformGuard restore(runtime, controller);

  if (document.poses.empty()) {
    throw ModelRenderError(ModelRenderError::Kind::explicitPoseResultMissing);
  }
  // One box grown by componentwise min and max over all poses. For example, x ranges [0,2] and
  // [-1,1] give [-1,2]. Fitted cells use this box, so the framing stays the same from pose to
  // pose.
  std::optional<ModelRenderBounds> unionBounds;
  for (std::size_t i = 0; i < document.poses.size(); ++i) {
    runtime.apply(static_cast<std::int64_t>(i));
    const ModelRenderBounds bounds = controller.currentModelRenderBounds();
    if (!unionBounds) {
      unionBounds = bounds;
    } else {
      unionBounds->min = glm::min(unionBounds->min, bounds.min);
      unionBounds->max = glm::max(unionBounds->max, bounds.max);
    }
  }
  // Back to the base pose before the camera below is set up, so presets and overrides start from
  // the unposed model.
  runtime.restoreBaseTransforms();

  const std::vector<std::string> ids = poseIDs(document);
  PoseRenderPagePlan plan;
  // A parts-list destination has no pose images, so it is refused before anything is drawn.
  switch (request.destination.kind) {
    case ModelRenderDestination::Kind::png:
      plan = PoseRenderPagePlanner::makeSinglePNGPlan(
          ids, request.layout, request.contactArrangement, request.width, request.height);
      break;
    case ModelRenderDestination::Kind::directory:
      plan = PoseRenderPagePlanner::makePlan(ids, request.layout, request.contactArrangement,
                                             request.tileWidth, request.tileHeight);
      break;
    case ModelRenderDestination::Kind::partsList:
      throw ModelRenderError(ModelRenderError::Kind::invalidOutputDestination);
  }

  // A preset or an explicit position or target is applied once and read back as the state every
  // cell reuses. With neither, fixedCamera stays empty and each cell is fitted.
  std::optional<CameraState> fixedCamera;
  if (request.cameraPreset) {
    controller.applyCameraState(request.cameraPreset->camera);
    fixedCamera = controller.currentCameraState();
  } else if (request.cameraPosition || request.cameraTarget) {
    SceneModelImageRenderService::applyCameraOverride(controller, request);
    fixedCamera = controller.currentCameraState();
  }

  // The vertex points are built from node transforms, so they are rebuilt on the posed parts.
  const auto applyPose = [&](int poseIndex) {
    runtime.apply(poseIndex);
    controller.rebuildMeshVertexOverlay();
  };
  // Dereferences unionBounds, which is always set because an empty pose list has already thrown.
  const auto cameraState = [&](const PoseRenderCell& cell) {
    return fixedCamera ? *fixedCamera
                       : fittedPoseCameraState(controller, *unionBounds, cell, request.layout,
                                               request.fieldOfView);
  };
  ContactSheetRenderService service(renderer);
  // Cells of the single layout from the automatic camera are judged for parts past their edge,
  // as a single view is; a fixed camera is the user's own, contact views are not judged.
  PictureFindings findings(ids, request.layout == ModelRenderLayout::single && !fixedCamera);

  if (request.destination.kind == ModelRenderDestination::Kind::directory) {
    renderExplicitPoseDirectory(request.destination.path, document, modelSHA256, runtime, plan,
                                controller, request, service, applyPose, cameraState, {},
                                &findings);
  } else {
    // Each written page replaces keptPage, so only the last page's bytes reach the file. An empty
    // plan leaves it unset and is reported as explicitPoseResultMissing.
    std::optional<std::vector<std::uint8_t>> keptPage;
    service.renderExplicitPosePages(
        *controller.scene(), plan, request.background, applyPose, cameraState,
        [&](const PoseRenderPage&, const std::vector<std::uint8_t>& bytes) { keptPage = bytes; },
        {}, &findings);
    if (!keptPage) {
      throw ModelRenderError(ModelRenderError::Kind::explicitPoseResultMissing);
    }
    // The kept buffer is viewed as characters through a string_view over its bytes.
    fs::writeFileAtomically(
        request.destination.path,
        std::string_view(reinterpret_cast<const char*>(keptPage->data()), keptPage->size()));
  }
  // Worded with the model back in its base pose; nothing here draws again.
  runtime.restoreBaseTransforms();
  return findings.warnings(controller, importedFormat);
}

}  // namespace orvanel
