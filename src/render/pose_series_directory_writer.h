#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "parts/explicit_pose_document.h"
#include "parts/explicit_pose_runtime.h"
#include "render/model_render_request.h"
#include "render/pose_render_index_document.h"
#include "render/pose_render_page_plan.h"
#include "types/camera_state.h"
#include "types/render_cancellation.h"

namespace orvanel {

class ContactSheetRenderService;
class PictureFindings;
class SceneController;

/// Writes a new pose-series directory at `target`: the plan's pages as "page-%04d.png" and the
/// index "contact-sheet.json", assembled in a hidden staging folder beside the target and moved
/// into place only when complete. An existing target is refused and never replaced or merged;
/// on any failure the staging folder is removed. Each cell rendered is noted in `findings` when
/// given. Throws fs::FileError, the page renderer's errors, ExplicitPoseRuntimeError
/// (invalidPoseIndex) or RenderCancelledError.
void renderExplicitPoseDirectory(
    const std::filesystem::path& target, const ExplicitPoseDocument& document,
    const std::string& modelSHA256, const ExplicitPoseRuntime& runtime,
    const PoseRenderPagePlan& plan, SceneController& controller, const ModelRenderRequest& request,
    ContactSheetRenderService& service, const std::function<void(int poseIndex)>& applyPose,
    const std::function<CameraState(const PoseRenderCell&)>& cameraState,
    const RenderCancellation& cancellation = {}, PictureFindings* findings = nullptr);

/// The index of a pose series: the document's poses with their resolved rotations (canonical
/// path selectors, requested and normalised degrees), and every page and cell of the plan.
/// Tests for cancellation before each pose. Throws ExplicitPoseRuntimeError (invalidPoseIndex)
/// when the runtime has no rotations for a pose, or RenderCancelledError.
PoseRenderIndexDocument makePoseRenderIndexDocument(const ExplicitPoseDocument& document,
                                                    const ExplicitPoseRuntime& runtime,
                                                    const PoseRenderPagePlan& plan,
                                                    const std::string& modelFilename,
                                                    const std::string& modelSHA256,
                                                    const RenderCancellation& cancellation = {});

}  // namespace orvanel
