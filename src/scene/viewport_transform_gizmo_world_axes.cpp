// The world axes: three lines through the world origin with cone tips and axis letters, sized
// from the models' extent.

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/scene/material.h"
#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "scene/gizmo_axis_style.h"
#include "scene/scene_colors.h"
#include "scene/viewport_transform_gizmo.h"

namespace orvanel {

std::shared_ptr<sg::Node> ViewportTransformGizmo::worldAxesNode(float extent) {
  constexpr GizmoNodeSettings kSettings{kWorldAxesRenderingOrder, kWorldAxesCategoryBitMask};
  const bool finite = std::isfinite(extent);
  const float magnitude = std::abs(extent);
  // For example, extent −3 gives length 3. A NaN extent gives length 1, radius 0.0025, tip height
  // 0.025 and label scale 0.08.
  const float length = !finite ? 1.0f : (magnitude > 0.01f ? magnitude : 0.01f);
  // Radius follows length, with floors: extent 10 gives radius 0.025, tip height max(0.2, 0.25) =
  // 0.25 and label scale 0.8. Extent 0.01 hits the radius floor of 0.0005, giving tip height
  // 0.004.
  const float radius = !finite ? 0.0025f : std::max(0.0025f * length, 0.0005f);
  const float tipHeight = std::max(8.0f * radius, 0.025f * length);
  const float labelScale = std::max(0.08f * length, 0.005f);

  auto root = sg::Node::make("__OrvanelWorldAxes");
  root->setRenderingOrder(kSettings.renderingOrder);
  root->setCategoryBitMask(kSettings.categoryBitMask);
  for (ViewportAxis axis : kAllViewportAxes) {
    const GizmoAxisStyle& style = gizmoAxisStyle(axis);
    const std::string name = std::string("__OrvanelWorldAxis.") + std::string(rawValue(axis));
    auto material = makeMaterial(sceneColor(style.color));

    auto axisNode = makeGizmoNode(name, kSettings);
    axisNode->setFloatOrientation(style.orientation);
    // The line is 2L long and centred on the origin, so it runs from −L to +L along the axis.
    auto line = sg::makeCylinder(radius, 2.0 * length, 18);
    line->setMaterials({material});
    axisNode->addChild(makeGizmoNode(name, kSettings, std::move(line)));
    auto cone = sg::makeCone(0.0, 3.2 * radius, tipHeight);
    cone->setMaterials({material});
    auto tip = makeGizmoNode(name, kSettings, std::move(cone));
    // The cone tip sits at the line's positive end, +L.
    tip->setPosition(glm::dvec3(0.0, length, 0.0));
    axisNode->addChild(tip);
    root->addChild(axisNode);

    // The label goes directly under the root, so the axis node's rotation does not turn it. It
    // sits just beyond the tip, at L plus the tip height.
    root->addChild(makeGizmoLabel(axis, material, style.direction * (length + tipHeight),
                                  labelScale, name, kSettings));
  }
  return root;
}

}  // namespace orvanel
