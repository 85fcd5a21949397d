#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "platform/image/named_color.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// The display-only nodes the analysis overlays are made of. Every node is new and unnamed.

/// A line segment from `a` to `b`: one line primitive over two positions, its material's
/// diffuse and emission both `color`.
std::shared_ptr<sg::Node> makeLine(const glm::dvec3& a, const glm::dvec3& b,
                                   image::NamedColor color);

/// An arrow from `a` to `b`: a group holding a cylinder shaft of `radius` and a cone head
/// (bottom radius 3.2 × radius, height 9 × radius) centred on `b`, both turned from +Y onto the
/// arrow's direction, diffuse and emission `color`.
std::shared_ptr<sg::Node> makeAxis(const glm::dvec3& a, const glm::dvec3& b, double radius,
                                   image::NamedColor color);

/// A yellow sphere of `radius` at `position`: one joint of the rigging overlay.
std::shared_ptr<sg::Node> makeJointMarker(const glm::dvec3& position, double radius);

/// Red points on every vertex of `geometryNode`'s first vertex source (the source is shared,
/// not copied), placed like the geometry node as seen from `coordinateNode`; nothing when the
/// node has no geometry, no vertex source or no vertices, or more vertices than a signed 32-bit
/// index addresses.
std::shared_ptr<sg::Node> makeVertexPointNode(const sg::Node& geometryNode,
                                              const sg::Node* coordinateNode);

}  // namespace orvanel
