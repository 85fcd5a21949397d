#pragma once

#include <memory>
#include <optional>

#include <glm/vec3.hpp>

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

/// The near plane of every off-screen view. The depth buffer is reversed-Z floating point, whose
/// precision is even over the range, so the near plane need not grow with the far plane.
inline constexpr double kCaptureNearPlane = 0.001;
/// The far plane of an off-screen view whose geometry lies within reach.
inline constexpr double kCaptureFarPlane = 10000;

/// The far plane for a view from `position` over the visible geometry below `root`:
/// kCaptureFarPlane, or, when the farthest corner of that geometry's world bounds lies beyond
/// it, that distance plus a margin, so a large model is never cut off or lost.
double captureFarPlane(const sg::Node& root, const glm::dvec3& position);

/// A camera node for an off-screen view: near kCaptureNearPlane, far `farPlane`, the state's
/// field of view, position and Euler angles (the state's target plays no part).
std::shared_ptr<sg::Node> makeCaptureCamera(const CameraState& state, double farPlane);

/// The colour a canvas is filled with before the views are drawn over it; nothing for a
/// transparent background.
std::optional<image::SrgbColor> backgroundFill(const RenderBackground& background);

}  // namespace orvanel::detail
