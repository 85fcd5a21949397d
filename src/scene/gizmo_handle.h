#pragma once

#include <compare>
#include <string>

#include "types/viewport_axis.h"

namespace orvanel {

/// One grip of the transform gizmo: the move arrow, rotation ring or scale handle of one axis,
/// or the box that scales all three axes at once. Compared by kind and axis (the axis of
/// `uniformScale` is always x and means nothing).
struct GizmoHandle {
  enum class Kind { move, rotate, scale, uniformScale };

  Kind kind = Kind::move;
  ViewportAxis axis = ViewportAxis::x;

  static constexpr GizmoHandle move(ViewportAxis axis) { return {Kind::move, axis}; }
  static constexpr GizmoHandle rotate(ViewportAxis axis) { return {Kind::rotate, axis}; }
  static constexpr GizmoHandle scale(ViewportAxis axis) { return {Kind::scale, axis}; }
  static constexpr GizmoHandle uniformScale() { return {Kind::uniformScale, ViewportAxis::x}; }

  friend constexpr auto operator<=>(const GizmoHandle&, const GizmoHandle&) = default;
};

/// The name every node of the handle carries: "__OrvanelGizmoHandle." followed by "move.",
/// "rotate." or "scale." and the axis letter, or "__OrvanelGizmoHandle.scale.uniform".
std::string gizmoHandleNodeName(const GizmoHandle& handle);

}  // namespace orvanel
