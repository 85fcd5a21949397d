#pragma once

#include <memory>
#include <optional>

#include "platform/image/srgb_color.h"
#include "render/render_background.h"
#include "types/camera_state.h"

namespace orvanel::sg {
class Node;
class Scene;
}  // namespace orvanel::sg

namespace orvanel::detail {

/// True for a top-level node that no capture copies: one that carries a camera, or the
/// selection or interaction overlay.
bool isLeftOutOfCaptures(const sg::Node& node);

/// A clone of `node` (sharing geometry, materials and lights) with every selection or
/// interaction overlay below it removed; the source is not changed.
std::shared_ptr<sg::Node> captureClone(const sg::Node& node);

/// A camera node for an off-screen view: near 0.001, far 10000, the state's field of view,
/// position and Euler angles (the state's target plays no part).
std::shared_ptr<sg::Node> makeCaptureCamera(const CameraState& state);

/// The colour a canvas is filled with before the views are drawn over it; nothing for a
/// transparent background.
std::optional<image::SrgbColor> backgroundFill(const RenderBackground& background);

}  // namespace orvanel::detail
