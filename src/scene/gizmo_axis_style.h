#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/image/named_color.h"
#include "types/viewport_axis.h"

namespace orvanel::sg {
class Geometry;
class Material;
class Node;
}  // namespace orvanel::sg

namespace orvanel {

/// What every gizmo and world-axes builder knows of an axis: its unit direction, colour, label
/// letter, and the shortest rotation taking +Y (along which the primitives are built) onto it.
struct GizmoAxisStyle {
  glm::vec3 direction;
  image::NamedColor color;
  const char* label;
  glm::quat orientation;
};

const GizmoAxisStyle& gizmoAxisStyle(ViewportAxis axis);

/// The draw settings of a gizmo or world-axes node: rendering order, category bit mask, no
/// shadow.
struct GizmoNodeSettings {
  std::int64_t renderingOrder;
  std::uint64_t categoryBitMask;
};

/// A new node named `name` with the settings (and the geometry when one is given).
std::shared_ptr<sg::Node> makeGizmoNode(const std::string& name, const GizmoNodeSettings& settings,
                                        std::shared_ptr<sg::Geometry> geometry = nullptr);

/// The axis letter as flat bold text in `material`, at `position`, uniformly scaled by `scale`
/// and turned towards the camera by a billboard constraint.
std::shared_ptr<sg::Node> makeGizmoLabel(ViewportAxis axis,
                                         const std::shared_ptr<sg::Material>& material,
                                         const glm::vec3& position, float scale,
                                         const std::string& name,
                                         const GizmoNodeSettings& settings);

}  // namespace orvanel
