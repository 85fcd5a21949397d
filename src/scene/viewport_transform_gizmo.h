#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/color.h"
#include "scene/gizmo_handle.h"
#include "types/viewport_axis.h"

namespace orvanel::sg {
class Geometry;
class Material;
class Node;
}  // namespace orvanel::sg

namespace orvanel {

/// The material of one built handle (shared by its geometries and its label) and the colour the
/// handle shows when it is neither hovered nor active.
struct HandleAppearance {
  std::shared_ptr<sg::Material> material;
  sg::Color baseColor;
};

/// The viewport's manipulator: a root node "__OrvanelInteractionOverlay" that is never
/// transformed and its content node "__OrvanelTransformGizmoContent", which carries the handles
/// of one interaction mode (move arrows, rotation rings, scale handles), each labelled with its
/// axis letter, and receives the placement and the screen scale. Handles light up when hovered or
/// active. The gizmo never moves a model; it only builds and restyles its own nodes. It also
/// makes the world-axes node.
///
/// Handle nodes draw after everything else (rendering order 100000) without reading or writing
/// depth, so they show over the model; lengths are in content units, and the screen scale makes
/// one unit 74 points tall.
class ViewportTransformGizmo {
 public:
  /// Rendering order of every handle and label node (and of the two gizmo nodes).
  static constexpr std::int64_t kHandleRenderingOrder = 100000;
  /// Category bit mask of every handle and label node (bit 30 alone).
  static constexpr std::uint64_t kHandleCategoryBitMask = 0x40000000;
  /// Rendering order of the world axes' nodes.
  static constexpr std::int64_t kWorldAxesRenderingOrder = 99990;
  /// Category bit mask of the world axes' nodes (bit 29 alone).
  static constexpr std::uint64_t kWorldAxesCategoryBitMask = 0x20000000;
  /// Points one content unit spans on screen.
  static constexpr float kScreenPointsPerUnit = 74.0f;

  /// The two nodes, the content node the root's only child; no handles, appearances, hovered or
  /// active handle.
  ViewportTransformGizmo();
  ViewportTransformGizmo(const ViewportTransformGizmo&) = delete;
  ViewportTransformGizmo& operator=(const ViewportTransformGizmo&) = delete;

  const std::shared_ptr<sg::Node>& rootNode() const { return rootNode_; }
  const std::shared_ptr<sg::Node>& contentNode() const { return contentNode_; }
  const std::map<GizmoHandle, HandleAppearance>& appearances() const { return appearances_; }
  const std::optional<GizmoHandle>& hoveredHandle() const { return hoveredHandle_; }
  const std::optional<GizmoHandle>& activeHandle() const { return activeHandle_; }

  /// Removes every handle and label from the content node, drops all appearances and forgets
  /// the hovered and active handles; the root, its parent and any world axes under the root are
  /// left alone.
  void clear();

  // The builders add to what is there and register the handles' appearances; callers clear()
  // before and updateAppearances() after.

  /// Per axis x, y, z: a handle node holding a shaft and a cone tip, then its label (at 1.28).
  void buildMoveHandles();
  /// A ring about `axis` (in the plane perpendicular to it) and its label (at 1.08).
  void buildRotationHandle(ViewportAxis axis);
  /// Per axis x, y, z: a handle node holding a shaft and an end box, then its label (at 1.24);
  /// then the white uniform-scale box at the origin, without a label.
  void buildScaleHandles();

  /// Makes the material of the axis colour and registers it, with the colour as base colour,
  /// under `handle` (replacing an earlier appearance). Returns the material.
  std::shared_ptr<sg::Material> registerAppearance(const GizmoHandle& handle, ViewportAxis axis);
  /// Adds the axis letter in `material`, facing the camera, as a child of the content node at
  /// the axis direction × `distance`, named after `handle`.
  void addHandleLabel(ViewportAxis axis, const GizmoHandle& handle,
                      const std::shared_ptr<sg::Material>& material, float distance);

  /// Recolours every registered handle: the active one blended 58 % towards white with emission
  /// intensity 1.35, else the hovered one 28 % towards white, the others their base colour.
  void updateAppearances();
  /// Hovers `handle` when an appearance is registered for it, otherwise nothing; recolours only
  /// when the hovered handle changes.
  void setHovered(const std::optional<GizmoHandle>& handle);
  /// Makes `handle` the active (dragged) one; recolours only when the active handle changes.
  void setActive(const std::optional<GizmoHandle>& handle);

  /// Scales the content node so that one unit is 74 points tall in a view `viewportHeight`
  /// points high seen through `camera`'s camera. An unusable height, camera, position, distance,
  /// field of view or orthographic scale leaves the scale as it was.
  void updateScreenScale(const sg::Node& camera, double viewportHeight);

  /// See gizmoHandleNodeName.
  static std::string nodeName(const GizmoHandle& handle) { return gizmoHandleNodeName(handle); }
  /// The world axes "__OrvanelWorldAxes": per axis a line from −L to +L with a cone at +L and
  /// the axis letter beyond it, where L = |extent| (at least 0.01; 1 for a non-finite extent).
  static std::shared_ptr<sg::Node> worldAxesNode(float extent);
  /// `position`, or the origin when any component is not finite.
  static glm::vec3 sanitizedPosition(const glm::vec3& position);
  /// `orientation` normalised; the identity when a component is not finite or its squared
  /// length is not finite or at most 2⁻²³.
  static glm::quat sanitizedOrientation(const glm::quat& orientation);
  /// A constant-lit, double-sided material of `color` (diffuse and emission) that neither reads
  /// nor writes depth and blends by alpha.
  static std::shared_ptr<sg::Material> makeMaterial(const sg::Color& color);

 private:
  using GeometryPtr = std::shared_ptr<sg::Geometry>;
  /// Per axis: a handle node with a shaft (0.72 long, centred at 0.54) and the end part made by
  /// `makeEnd`, centred at `endCentre`, then the label at `labelDistance`.
  void buildShaftHandles(GizmoHandle::Kind kind, double shaftRadius,
                         const std::function<GeometryPtr()>& makeEnd, double endCentre,
                         float labelDistance);

  std::shared_ptr<sg::Node> rootNode_;
  std::shared_ptr<sg::Node> contentNode_;
  std::map<GizmoHandle, HandleAppearance> appearances_;
  std::optional<GizmoHandle> hoveredHandle_;
  std::optional<GizmoHandle> activeHandle_;
};

}  // namespace orvanel
