/*
 * Builds and restyles the transform gizmo's nodes: a root node holding one content node, under
 * which buildMoveHandles, buildRotationHandle and buildScaleHandles place handles. Each registered
 * handle has an appearance whose material updateAppearances recolours from the hovered and active
 * handles. setHovered and setActive record that state and recolour only when it changes.
 * updateScreenScale gives the content node a uniform scale from the camera, so that the handles
 * keep a fixed size on screen. The sanitize helpers turn non-finite placements into the origin or
 * the identity rotation.
 */
#include "scene/viewport_transform_gizmo.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/material.h"
#include "platform/scene/node.h"
#include "platform/scene/presentation.h"
#include "scene/transform_gizmo_solver.h"

namespace orvanel {
namespace {

// How far a hovered or active handle's colour moves towards white, and the active glow.
constexpr double kHoveredHighlight = 0.28;
// For example, pure red (1, 0, 0) becomes (1, 0.58, 0.58) when its handle is active.
constexpr double kActiveHighlight = 0.58;
// Handles that are not active get emission intensity 1.0 instead.
constexpr double kActiveEmissionIntensity = 1.35;

// Scales outside this range would make the orthographic gizmo vanish or fill any view.
constexpr float kMinimumOrthographicScale = 1e-6f;
// This clamp applies only in the orthographic branch; the perspective scale has no upper bound.
constexpr float kMaximumOrthographicScale = 1e6f;
// The perspective distance floor, so a camera standing on the gizmo still sees a finite size.
constexpr float kMinimumCameraDistance = 0.001f;
// Single-precision π, one step below the nearest float: the value the gizmo's degree-to-radian
// conversion has always used, so its sizes stay the same to the last bit.
constexpr float kSinglePi = 0x1.921fb4p+1f;

// A vector is rejected if any component is NaN or ±infinity.
bool isFiniteVector(const glm::dvec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The colour blended with white by `fraction` (0 keeps it, 1 gives white), alpha included. Our
// colours are already device RGB (sRGB), so no conversion precedes the blend.
sg::Color blendedWithWhite(const sg::Color& color, double fraction) {
  // For example, a component of 0.2 blended by 0.28 gives 0.2 × 0.72 + 0.28 = 0.424. Alpha moves
  // towards 1 as well, so a translucent handle grows more opaque when highlighted.
  const auto towardWhite = [fraction](double component) {
    return component * (1.0 - fraction) + fraction;
  };
  sg::Color blended{{towardWhite(color.red), towardWhite(color.green), towardWhite(color.blue),
                     towardWhite(color.alpha)}};
  // If any blended component is not finite, the colour is returned unblended.
  if (!std::isfinite(blended.red) || !std::isfinite(blended.green) ||
      !std::isfinite(blended.blue) || !std::isfinite(blended.alpha)) {
    return color;
  }
  return blended;
}

}  // namespace

ViewportTransformGizmo::ViewportTransformGizmo()
    : rootNode_(sg::Node::make("__OrvanelInteractionOverlay")),
      contentNode_(sg::Node::make("__OrvanelTransformGizmoContent")) {
  // Both gizmo nodes share the handles' rendering order, so they sort together with them.
  rootNode_->setRenderingOrder(kHandleRenderingOrder);
  contentNode_->setRenderingOrder(kHandleRenderingOrder);
  rootNode_->addChild(contentNode_);
}

// The hovered and active handles must be reset here, because they are keys into appearances_. If
// they were kept, a handle rebuilt under the same key after clear() would come up already
// highlighted.
void ViewportTransformGizmo::clear() {
  contentNode_->removeAllChildren();
  appearances_.clear();
  hoveredHandle_.reset();
  activeHandle_.reset();
}

// Constant lighting keeps the colour unshaded, and skipping depth reads and writes lets handles
// draw over the model whatever lies in front. The same colour goes into both diffuse and emission.
std::shared_ptr<sg::Material> ViewportTransformGizmo::makeMaterial(const sg::Color& color) {
  auto material = sg::Material::make();
  material->lightingModel = sg::LightingModel::constant;
  material->diffuse.contents = color;
  material->emission.contents = color;
  material->isDoubleSided = true;
  material->readsFromDepthBuffer = false;
  material->writesToDepthBuffer = false;
  material->blendMode = sg::BlendMode::alpha;
  return material;
}

void ViewportTransformGizmo::updateAppearances() {
  // Only registered handles are visited. When one handle is both hovered and active, the active
  // highlight wins.
  for (auto& [handle, appearance] : appearances_) {
    const bool active = activeHandle_ == handle;
    sg::Color color = appearance.baseColor;
    if (active) {
      color = blendedWithWhite(color, kActiveHighlight);
    } else if (hoveredHandle_ == handle) {
      color = blendedWithWhite(color, kHoveredHighlight);
    }
    appearance.material->diffuse.contents = color;
    appearance.material->emission.contents = color;
    // The intensity is reset on every pass, so a handle that stops being active loses its glow.
    appearance.material->emission.intensity = active ? kActiveEmissionIntensity : 1.0;
  }
}

void ViewportTransformGizmo::setHovered(const std::optional<GizmoHandle>& handle) {
  std::optional<GizmoHandle> hovered;
  // A handle without an appearance counts as no hover, so hovering a handle that was removed by
  // clear() ends the hover.
  if (handle && appearances_.count(*handle) != 0) {
    hovered = handle;
  }
  if (hovered != hoveredHandle_) {
    hoveredHandle_ = hovered;
    updateAppearances();
  }
}

void ViewportTransformGizmo::setActive(const std::optional<GizmoHandle>& handle) {
  if (handle != activeHandle_) {
    activeHandle_ = handle;
    updateAppearances();
  }
}

// Every early return below leaves the content node's previous scale in place.
void ViewportTransformGizmo::updateScreenScale(const sg::Node& camera, double viewportHeight) {
  if (!std::isfinite(viewportHeight) || viewportHeight <= 0.0 || !camera.camera()) {
    return;
  }
  // The camera position comes from its presentation node, while the gizmo position comes from the
  // content node itself.
  const glm::dvec3 cameraPosition = sg::presentationNode(camera).worldPosition();
  const glm::dvec3 gizmoPosition = contentNode_->worldPosition();
  if (!isFiniteVector(cameraPosition) || !isFiniteVector(gizmoPosition)) {
    return;
  }
  const sg::Camera& lens = *camera.camera();
  const float height = static_cast<float>(viewportHeight);
  float scale = 0.0f;
  if (lens.usesOrthographicProjection) {
    const float orthographicScale = static_cast<float>(lens.orthographicScale);
    if (!std::isfinite(orthographicScale) || orthographicScale <= 0.0f) {
      return;
    }
    // The visible height in world units is passed as twice the orthographic scale, for example 10
    // units for an orthographic scale of 5.
    const std::optional<float> solved = TransformGizmoSolver::orthographicScreenScale(
        2.0f * orthographicScale, height, kScreenPointsPerUnit);
    if (!solved) {
      return;
    }
    scale = std::clamp(*solved, kMinimumOrthographicScale, kMaximumOrthographicScale);
  } else {
    const float distance = static_cast<float>(glm::distance(cameraPosition, gizmoPosition));
    if (!std::isfinite(distance)) {
      return;
    }
    // Distances at or below 0.001 are raised to 0.001, so the scale never reaches zero.
    const float flooredDistance =
        distance > kMinimumCameraDistance ? distance : kMinimumCameraDistance;
    float fieldOfView = static_cast<float>(lens.fieldOfView);
    // NaN must be caught here, because std::clamp returns NaN unchanged.
    if (std::isnan(fieldOfView)) {
      return;
    }
    // The clamp keeps the half-angle tangent finite and positive.
    fieldOfView = std::clamp(fieldOfView, 1.0f, 179.0f);
    if (!std::isfinite(height) || height <= 0.0f) {
      return;
    }
    // The world height visible at the gizmo's distance, divided by points, times 74. For example,
    // distance 10, field of view 60° and height 740 give 2 × 10 × tan 30° ≈ 11.547, then 11.547 /
    // 740 × 74 ≈ 1.155 world units per content unit.
    scale = 2.0f * flooredDistance * std::tan(fieldOfView * kSinglePi / 180.0f * 0.5f) / height *
            kScreenPointsPerUnit;
    if (!std::isfinite(scale) || scale <= 0.0f) {
      return;
    }
  }
  // The scale is uniform on all three axes.
  contentNode_->setScale(glm::dvec3(static_cast<double>(scale)));
}

glm::vec3 ViewportTransformGizmo::sanitizedPosition(const glm::vec3& position) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
    return glm::vec3(0.0f);
  }
  return position;
}

glm::quat ViewportTransformGizmo::sanitizedOrientation(const glm::quat& orientation) {
  const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::quat& q = orientation;
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
    return identity;
  }
  const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // The threshold 2⁻²³ (about 1.19e-7) avoids dividing by a length too close to zero to give a
  // usable direction.
  if (!std::isfinite(lengthSquared) || lengthSquared <= 0x1p-23f) {
    return identity;
  }
  const float length = std::sqrt(lengthSquared);
  // glm::quat takes w first. For example, (w 2, x 0, y 0, z 0) has length 2 and becomes (1, 0, 0,
  // 0).
  return glm::quat(q.w / length, q.x / length, q.y / length, q.z / length);
}

}  // namespace orvanel
