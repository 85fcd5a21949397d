#pragma once

#include <optional>
#include <string>
#include <vector>

#include "parts/explicit_pose_document.h"
#include "render/model_render_request.h"
#include "render/pose_render_page_plan.h"
#include "scene/model_render_bounds.h"
#include "types/camera_state.h"
#include "types/model_format.h"
#include "types/model_load_diagnostic.h"

namespace orvanel::gpu {
class OffscreenRenderer;
}

namespace orvanel {

class SceneController;

/// Renders the poses of a validated pose document: prepares the pose runtime, measures one set
/// of bounds that holds the model in every pose, plans the cells onto one PNG page or the pages
/// of a pose series, decides the camera and renders with each cell's pose applied. Every posed
/// node is back in its base transform when this returns or throws. Returns the warnings for
/// what the cells show: poses whose cells show nothing of the model, and cells of the single
/// layout from the automatic camera that reach their edge. Throws the runtime's, planner's,
/// page renderer's and writer's errors unchanged, and ModelRenderError
/// (invalidOutputDestination, explicitPoseResultMissing).
std::vector<ModelLoadDiagnostic> renderExplicitPoses(const ExplicitPoseDocument& document,
                                                     const std::string& modelSHA256,
                                                     ModelFormat importedFormat,
                                                     SceneController& controller,
                                                     const ModelRenderRequest& request,
                                                     gpu::OffscreenRenderer& renderer);

/// The camera of one cell when no fixed camera is set: the single-view fit (raised eye point)
/// for the `single` layout, otherwise a fit from the cell's viewpoint on the viewing axis
/// through the centre of `bounds`, for the cell's aspect ratio, with padding 1.22.
CameraState fittedPoseCameraState(SceneController& controller, const ModelRenderBounds& bounds,
                                  const PoseRenderCell& cell, ModelRenderLayout layout,
                                  std::optional<double> fieldOfView);

}  // namespace orvanel
