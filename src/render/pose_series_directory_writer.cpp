/*
 * Builds the index document of a pose series and writes the whole series directory.
 * renderExplicitPoseDirectory opens a staging folder and has the contact-sheet service render each
 * planned page, writing each PNG into staging as it arrives. It then builds the index with
 * makePoseRenderIndexDocument, serialises it and writes it last, just before committing.
 * Cancellation is checked between these steps, so a stop before the commit leaves nothing at the
 * target.
 */
#include "render/pose_series_directory_writer.h"

#include "parts/explicit_pose_runtime_error.h"
#include "platform/fs/path_components.h"
#include "platform/scene/scene.h"
#include "render/contact_sheet_render_service.h"
#include "render/pose_series_staging_directory.h"
#include "scene/scene_controller.h"

namespace orvanel {

namespace {

// Only the axes that are present are normalised; an absent axis stays absent rather than becoming
// 0, so the index keeps which axes the pose sets.
LocalRotationDegrees normalized(const LocalRotationDegrees& degrees) {
  LocalRotationDegrees result = degrees;
  if (result.x)
    result.x = normalizedPoseDegrees(*result.x);
  if (result.y)
    result.y = normalizedPoseDegrees(*result.y);
  if (result.z)
    result.z = normalizedPoseDegrees(*result.z);
  return result;
}

}  // namespace

PoseRenderIndexDocument makePoseRenderIndexDocument(const ExplicitPoseDocument& document,
                                                    const ExplicitPoseRuntime& runtime,
                                                    const PoseRenderPagePlan& plan,
                                                    const std::string& modelFilename,
                                                    const std::string& modelSHA256,
                                                    const RenderCancellation& cancellation) {
  PoseRenderIndexDocument index;
  index.modelFilename = modelFilename;
  index.modelSHA256 = modelSHA256;
  index.layout = plan.layout;
  index.arrangement = plan.arrangement;
  index.tileWidth = plan.tileWidth;
  index.tileHeight = plan.tileHeight;
  // The loop walks the document's poses, so each entry carries the document's id and label. The
  // runtime must have resolved at least as many poses; otherwise the first unmatched index is
  // reported.
  for (std::size_t i = 0; i < document.poses.size(); ++i) {
    cancellation.check();
    if (i >= runtime.resolvedPoses().size()) {
      throw ExplicitPoseRuntimeError::invalidPoseIndex(static_cast<std::int64_t>(i));
    }
    const ExplicitModelPose& pose = document.poses[i];
    PoseRenderIndexPose entry;
    entry.index = static_cast<int>(i);
    entry.id = pose.id;
    entry.label = pose.label;
    // Each rotation is recorded twice: with its degrees as requested and with the same degrees
    // normalised.
    for (const ExplicitPoseRuntime::ResolvedRotation& resolved : runtime.resolvedPoses()[i]) {
      entry.rotations.push_back({resolved.rotation.selector, resolved.rotation.localDegrees,
                                 normalized(resolved.rotation.localDegrees)});
    }
    index.poses.push_back(std::move(entry));
  }
  for (const PoseRenderPage& page : plan.pages) {
    PoseRenderIndexPage entry;
    entry.number = page.number;
    // The name comes from the same function that names the PNGs written into staging, so index
    // entries name the files actually written.
    entry.file = poseSeriesPageFileName(page.number);
    entry.width = page.width;
    entry.height = page.height;
    // Each cell's pose id is looked up in the document by the cell's poseIndex, which must be an
    // index into document.poses.
    for (const PoseRenderCell& cell : page.cells) {
      entry.cells.push_back({cell.poseIndex,
                             document.poses[static_cast<std::size_t>(cell.poseIndex)].id,
                             cell.viewIndex, cell.viewpoint, cell.frame});
    }
    index.pages.push_back(std::move(entry));
  }
  return index;
}

void renderExplicitPoseDirectory(
    const std::filesystem::path& target, const ExplicitPoseDocument& document,
    const std::string& modelSHA256, const ExplicitPoseRuntime& runtime,
    const PoseRenderPagePlan& plan, SceneController& controller, const ModelRenderRequest& request,
    ContactSheetRenderService& service, const std::function<void(int poseIndex)>& applyPose,
    const std::function<CameraState(const PoseRenderCell&)>& cameraState,
    const RenderCancellation& cancellation, PictureFindings* findings) {
  // Removed on every exit until commit() has moved it into place.
  PoseSeriesStagingDirectory staging = PoseSeriesStagingDirectory::create(target);
  // Pages go into staging as each is rendered rather than being held until the end. A throw from
  // rendering or writing leaves the staging folder to be removed.
  service.renderExplicitPosePages(
      *controller.scene(), plan, request.background, applyPose, cameraState,
      [&](const PoseRenderPage& page, const std::vector<std::uint8_t>& bytes) {
        staging.writeFile(
            poseSeriesPageFileName(page.number),
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      },
      cancellation, findings);
  // The index is built only after every page is written, and from the plan rather than from what
  // was rendered. The model's name is the last component of the request's path.
  const PoseRenderIndexDocument index = makePoseRenderIndexDocument(
      document, runtime, plan, fs::lastPathComponent(request.modelPath), modelSHA256, cancellation);
  // Checked between serialising, writing and committing so that a stop anywhere up to the commit
  // leaves no target. The index is written last, so a committed series always has one.
  cancellation.check();
  const std::string bytes = index.canonicalJSONData();
  cancellation.check();
  staging.writeFile(kPoseSeriesIndexFileName, bytes);
  cancellation.check();
  staging.commit();
}

}  // namespace orvanel
