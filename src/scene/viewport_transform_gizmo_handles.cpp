// The handles of the transform gizmo: move arrows, rotation rings and scale handles, each in its
// own material and labelled with its axis letter.

#include <functional>

#include "platform/scene/material.h"
#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "scene/gizmo_axis_style.h"
#include "scene/scene_colors.h"
#include "scene/viewport_transform_gizmo.h"

namespace orvanel {
namespace {

// Every handle node, part and label built here gets rendering order 100000 and category bit 30
// alone.
constexpr GizmoNodeSettings kHandleSettings{ViewportTransformGizmo::kHandleRenderingOrder,
                                            ViewportTransformGizmo::kHandleCategoryBitMask};
// This label scale is passed to makeGizmoLabel for every handle label.
constexpr float kLabelScale = 0.17f;
// The number of segments around each shaft cylinder.
constexpr int kShaftRadialSegments = 18;

// A geometry in the handle's one material, in a node named like the handle, centred at y.
std::shared_ptr<sg::Node> handlePart(const std::string& name,
                                     std::shared_ptr<sg::Geometry> geometry,
                                     const std::shared_ptr<sg::Material>& material, double y) {
  // The material is attached before wrapping, and each part takes the handle's name, so every node
  // of a handle carries that name.
  geometry->setMaterials({material});
  auto node = makeGizmoNode(name, kHandleSettings, std::move(geometry));
  node->setPosition(glm::dvec3(0.0, y, 0.0));
  return node;
}

// The handle node of an axis, turned from +Y onto the axis.
std::shared_ptr<sg::Node> axisHandleNode(const std::string& name, ViewportAxis axis) {
  // Parts are positioned along local +Y, so this orientation is what makes them point along the
  // axis.
  auto node = makeGizmoNode(name, kHandleSettings);
  node->setFloatOrientation(gizmoAxisStyle(axis).orientation);
  return node;
}

}  // namespace

std::string gizmoHandleNodeName(const GizmoHandle& handle) {
  const std::string prefix = "__OrvanelGizmoHandle.";
  const std::string letter(rawValue(handle.axis));
  // The uniform-scale handle has no axis letter in its name. The final return is reached only for
  // a kind outside the four cases.
  switch (handle.kind) {
    case GizmoHandle::Kind::move:
      return prefix + "move." + letter;
    case GizmoHandle::Kind::rotate:
      return prefix + "rotate." + letter;
    case GizmoHandle::Kind::scale:
      return prefix + "scale." + letter;
    case GizmoHandle::Kind::uniformScale:
      return prefix + "scale.uniform";
  }
  return prefix;
}

std::shared_ptr<sg::Material> ViewportTransformGizmo::registerAppearance(const GizmoHandle& handle,
                                                                         ViewportAxis axis) {
  // The axis style's colour serves both as the material colour and as the base colour that
  // updateAppearances returns to.
  const sg::Color color = sceneColor(gizmoAxisStyle(axis).color);
  auto material = makeMaterial(color);
  // operator[] replaces any appearance registered earlier for the same handle.
  appearances_[handle] = HandleAppearance{material, color};
  return material;
}

void ViewportTransformGizmo::addHandleLabel(ViewportAxis axis, const GizmoHandle& handle,
                                            const std::shared_ptr<sg::Material>& material,
                                            float distance) {
  // Labels are children of the content node, not of the rotated handle node, so the label position
  // is the axis direction times `distance` in content space.
  contentNode_->addChild(makeGizmoLabel(axis, material, gizmoAxisStyle(axis).direction * distance,
                                        kLabelScale, nodeName(handle), kHandleSettings));
}

void ViewportTransformGizmo::buildShaftHandles(GizmoHandle::Kind kind, double shaftRadius,
                                               const std::function<GeometryPtr()>& makeEnd,
                                               double endCentre, float labelDistance) {
  for (ViewportAxis axis : kAllViewportAxes) {
    const GizmoHandle handle{kind, axis};
    const std::string name = nodeName(handle);
    auto material = registerAppearance(handle, axis);
    auto node = axisHandleNode(name, axis);
    // A 0.72-long shaft centred at 0.54 spans 0.18 to 0.90 along the axis.
    node->addChild(handlePart(name, sg::makeCylinder(shaftRadius, 0.72, kShaftRadialSegments),
                              material, 0.54));
    node->addChild(handlePart(name, makeEnd(), material, endCentre));
    contentNode_->addChild(node);
    addHandleLabel(axis, handle, material, labelDistance);
  }
}

void ViewportTransformGizmo::buildMoveHandles() {
  // Move handles use a thinner shaft (0.025) than scale handles, with a cone centred at 1.02 and
  // the label out at 1.28.
  buildShaftHandles(
      GizmoHandle::Kind::move, 0.025, [] { return sg::makeCone(0.0, 0.09, 0.28); }, 1.02, 1.28f);
}

void ViewportTransformGizmo::buildRotationHandle(ViewportAxis axis) {
  // Each call builds a single ring, for the given axis only.
  const GizmoHandle handle = GizmoHandle::rotate(axis);
  const std::string name = nodeName(handle);
  auto material = registerAppearance(handle, axis);
  auto node = axisHandleNode(name, axis);
  // The torus sits at the handle node's origin, with ring radius 0.88 and pipe radius 0.035; its
  // label at 1.08 lies outside the ring.
  node->addChild(handlePart(name, sg::makeTorus(0.88, 0.035, 96, 16), material, 0.0));
  contentNode_->addChild(node);
  addHandleLabel(axis, handle, material, 1.08f);
}

void ViewportTransformGizmo::buildScaleHandles() {
  // A 0.16 box centred at 1.0 spans 0.92 to 1.08, just beyond the shaft's end at 0.90; the label
  // sits at 1.24.
  buildShaftHandles(
      GizmoHandle::Kind::scale, 0.024, [] { return sg::makeBox(0.16, 0.16, 0.16, 0.015); }, 1.0,
      1.24f);
  const GizmoHandle uniform = GizmoHandle::uniformScale();
  // This handle has no axis, so it bypasses registerAppearance and is registered directly in
  // white.
  const sg::Color white = sceneColor(image::NamedColor::white);
  auto material = makeMaterial(white);
  appearances_[uniform] = HandleAppearance{material, white};
  // The box goes straight under the content node at the origin, with no handle node and no label.
  contentNode_->addChild(
      handlePart(nodeName(uniform), sg::makeBox(0.22, 0.22, 0.22, 0.025), material, 0.0));
}

}  // namespace orvanel
