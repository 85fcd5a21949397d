#pragma once

#include "scene/camera_fit_viewpoint.h"
#include "scene/model_render_bounds.h"
#include "types/camera_state.h"

namespace orvanel {

/// A camera state framing `bounds` from a raised front view with a vertical field of view of
/// `fieldOfView` degrees: far enough to show the box's width and height at the aspect ratio
/// (floored at 0.1) plus a third of its depth, times `padding`, at least 0.25.
CameraState fittedFrontCameraState(const ModelRenderBounds& bounds, double aspectRatio,
                                   double padding, double fieldOfView);

/// A camera state framing `bounds` from `viewpoint` (looking along the viewpoint's direction at
/// the box's centre, its up as close as possible to the viewpoint's preferred up), by the same
/// distance rule over the box sizes the viewpoint sees across, up and in depth.
CameraState fittedCameraState(const ModelRenderBounds& bounds, CameraFitViewpoint viewpoint,
                              double aspectRatio, double padding, double fieldOfView);

}  // namespace orvanel
