#include "render/scene_model_image_render_service.h"

#include <string>

#include "import/model_scene_loading.h"
#include "parts/part_listing.h"
#include "platform/fs/atomic_file_writer.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "render/contact_sheet_render_service.h"
#include "render/explicit_pose_renderer.h"
#include "render/import_directory.h"
#include "render/model_render_error.h"
#include "render/nothing_visible_warning.h"
#include "render/picture_findings.h"
#include "render/render_size_limit.h"
#include "render/single_view_snapshot.h"
#include "scene/camera_orientation_solver.h"
#include "scene/posable_model_instances.h"
#include "scene/scene_controller.h"
#include "types/render_cancellation.h"

namespace orvanel {

namespace {

constexpr double kSingleViewPadding = 1.22;
constexpr float kOrientationEpsilon = 1e-6f;

CodableVector3 codable(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
glm::vec3 vec3(const CodableVector3& v) {
  return {v.x, v.y, v.z};
}

// Places the single view's camera; answers whether it is the automatic one (no preset and no
// override given).
bool chooseSingleViewCamera(SceneController& controller, const ModelRenderRequest& request) {
  if (request.cameraPreset) {
    controller.applyCameraState(request.cameraPreset->camera);
    return false;
  }
  if (!request.cameraPosition && !request.cameraTarget && !request.fieldOfView) {
    const double aspect = static_cast<double>(request.width) / static_cast<double>(request.height);
    controller.applyCameraState(controller.fittedCameraState(
        aspect, kSingleViewPadding, std::nullopt, controller.currentModelRenderBounds()));
    return true;
  }
  SceneModelImageRenderService::applyCameraOverride(controller, request);
  return false;
}

void writeOutputFile(const std::filesystem::path& output, const std::vector<std::uint8_t>& png) {
  fs::writeFileAtomically(output,
                          std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace

void SceneModelImageRenderService::applyBackground(const RenderBackground& background,
                                                   sg::Scene& scene) {
  if (const auto& color = background.colorValue()) {
    scene.setBackground(sg::Color{color->red, color->green, color->blue, color->alpha});
  } else {
    scene.setBackground(sg::Color::clear());
  }
}

void SceneModelImageRenderService::applyCameraOverride(SceneController& controller,
                                                       const ModelRenderRequest& request) {
  if (!request.cameraPosition && !request.cameraTarget && !request.fieldOfView) {
    return;
  }
  const CameraState current = controller.currentCameraState();
  const glm::vec3 position =
      request.cameraPosition ? glm::vec3(*request.cameraPosition) : vec3(current.position);
  const glm::vec3 target =
      request.cameraTarget ? glm::vec3(*request.cameraTarget) : vec3(current.target);
  const double fieldOfView = request.fieldOfView.value_or(current.fieldOfView);

  auto scratch = sg::Node::make();
  scratch->setPosition(glm::dvec3(position));
  scratch->setEulerAngles(glm::dvec3(vec3(current.eulerAngles)));
  if (const auto orientation = CameraOrientationSolver::orientation(
          position, target, glm::vec3(0.0f, 1.0f, 0.0f), kOrientationEpsilon)) {
    scratch->setFloatOrientation(*orientation);
  }
  controller.applyCameraState(CameraState{
      codable(position), codable(glm::vec3(scratch->eulerAngles())), codable(target), fieldOfView});
}

void SceneModelImageRenderService::render(const ModelRenderRequest& request,
                                          RenderDiagnosticsSink& diagnostics,
                                          RenderStandardOutput& standardOutput) {
  gpu::OffscreenRenderer renderer(rendererOptions_);
  // Removed when this function returns or throws, after the output has been written.
  const ImportDirectory importDirectory = ImportDirectory::create();
  orvanel::import::ImportedModel imported = importService_.importModel(
      {request.modelPath}, importDirectory.path(), request.assetDirectories, true);
  std::vector<std::filesystem::path> assetDirectories = imported.assetDirectories;
  assetDirectories.insert(assetDirectories.end(), request.assetDirectories.begin(),
                          request.assetDirectories.end());
  // Shown before the load, so that a load that fails or is stopped has shown them.
  diagnostics.write(imported.diagnostics);
  // Staging and the readers stop at their own cancellation points; these cover the steps
  // between them, so a signal at any stage ends the run before anything is written.
  const RenderCancellation cancellation;
  cancellation.check();

  // The request's display options and the capture mode (no selection frame) are given up front,
  // so the scene's surface mode and overlays are built once.
  SceneController controller;
  controller.installScene(
      orvanel::import::loadModelScene(imported.modelPath, imported.format, assetDirectories,
                                      imported.staging, std::move(imported.manifest)),
      imported.modelPath, assetDirectories, imported.format, imported.articulationReportPath,
      SceneDisplaySettings{request.options, false});
  // Shown before anything that can fail after the load.
  diagnostics.write(controller.diagnostics());

  // Only the parts list and pose documents read the model's hash; single views and contact
  // sheets never hash the model.
  if (request.destination.kind == ModelRenderDestination::Kind::partsList) {
    const std::string& modelSHA256 = controller.modelFileSHA256(imported.modelPath, &cancellation);
    const std::string bytes =
        listedModelParts(posableModelInstances(controller), modelSHA256, imported.format)
            .canonicalJSONData();
    cancellation.check();
    // Written while the import folder still exists: its removal is the request's last act.
    standardOutput.write(bytes);
    return;
  }

  applyBackground(request.background, *controller.scene());

  if (request.explicitPoseDocument) {
    const std::string& modelSHA256 = controller.modelFileSHA256(imported.modelPath, &cancellation);
    request.explicitPoseDocument->validate(modelSHA256);
    diagnostics.write(renderExplicitPoses(*request.explicitPoseDocument, modelSHA256,
                                          imported.format, controller, request, renderer));
    return;
  }
  if (request.destination.kind != ModelRenderDestination::Kind::png) {
    throw ModelRenderError(ModelRenderError::Kind::invalidOutputDestination);
  }

  std::vector<std::uint8_t> png;
  std::vector<ModelLoadDiagnostic> warnings;
  if (request.layout != ModelRenderLayout::single) {
    ContactSheetConfiguration configuration;
    configuration.layout = request.layout;
    configuration.arrangement = request.contactArrangement;
    configuration.width = request.width;
    configuration.height = request.height;
    configuration.background = request.background;
    configuration.fieldOfView = request.fieldOfView;
    bool anyViewCovered = true;
    png = ContactSheetRenderService(renderer).renderPNG(controller, configuration, false, {}, {},
                                                        &anyViewCovered);
    if (auto warning = nothingVisibleInSheet(anyViewCovered, controller, imported.format)) {
      warnings.push_back(std::move(*warning));
    }
  } else {
    if (!fitsRenderSizeLimit(request.width, request.height)) {
      throw ModelRenderError(ModelRenderError::Kind::outputTooLarge);
    }
    const bool automaticCamera = chooseSingleViewCamera(controller, request);
    cancellation.check();
    const SingleViewSnapshot::Capture capture =
        SingleViewSnapshot::capture(*controller.scene(), controller.currentCameraState());
    const image::RgbaImage image = SingleViewSnapshot::snapshot(
        renderer, capture, static_cast<int>(request.width), static_cast<int>(request.height));
    // A camera of the user's own frames what they chose; only the automatic one is judged for
    // parts past the edge.
    PictureFindings findings({}, automaticCamera);
    findings.noteView(0, image, *capture.scene, *capture.camera, cancellation);
    warnings = findings.warnings(controller, imported.format);
    cancellation.check();
    png = SingleViewSnapshot::pngData(image, request.background);
  }
  diagnostics.write(warnings);
  cancellation.check();
  writeOutputFile(request.destination.path, png);
}

}  // namespace orvanel
