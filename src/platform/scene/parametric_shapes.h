#pragma once

#include <memory>

#include "platform/scene/geometry.h"

namespace orvanel::sg {

// Builders of the primitive shapes the overlays and the gizmo use. Each returns a new geometry
// with vertex, normal and texture-coordinate sources (texture v runs from 0 at the top), one
// triangle element wound counter-clockwise seen from outside, and one default material. Shapes
// are centred at the origin; round shapes are built around the local Y axis. Negative sizes
// count as 0; segment counts are raised to the smallest count that makes the shape.

/// Cylinder from y = −height/2 to height/2 with both caps. Segment counts at least 3 and 1.
std::shared_ptr<Geometry> makeCylinder(double radius, double height, int radialSegments = 48,
                                       int heightSegments = 1);

/// Cone (frustum) with `bottomRadius` at y = −height/2 and `topRadius` at height/2; a cap is
/// made for each radius above 0. Segment counts at least 3 and 1.
std::shared_ptr<Geometry> makeCone(double topRadius, double bottomRadius, double height,
                                   int radialSegments = 48, int heightSegments = 1);

/// Sphere of `segments` meridian segments and segments / 2 latitude bands (at least 4 and 2).
std::shared_ptr<Geometry> makeSphere(double radius, int segments = 48);

/// Torus lying in the XZ plane: a ring of radius `ringRadius` around Y with a pipe of radius
/// `pipeRadius`. Segment counts at least 3 each.
std::shared_ptr<Geometry> makeTorus(double ringRadius, double pipeRadius, int ringSegments = 48,
                                    int pipeSegments = 24);

/// Box of `width` (x), `height` (y) and `length` (z) whose edges and corners are rounded with
/// `chamferRadius` (at most half the smallest side). Each face is a grid: the flat part plus
/// `chamferSegments` (at least 1) segments for the face's half of every rounded edge; without a
/// chamfer a face is one quad (24 vertices, 12 triangles in all).
std::shared_ptr<Geometry> makeBox(double width, double height, double length, double chamferRadius,
                                  int chamferSegments = 5);

/// Plane in the XY plane facing +Z, `width` along x and `height` along y, split into a grid of
/// segment counts (at least 1 each).
std::shared_ptr<Geometry> makePlane(double width, double height, int widthSegments = 1,
                                    int heightSegments = 1);

/// Pyramid whose rectangular base (`width` along x, `length` along z) lies at y = 0 and whose apex
/// is at y = `height`: the one shape not centred at the origin.
std::shared_ptr<Geometry> makePyramid(double width, double height, double length);

/// Capsule from y = −height/2 to height/2 (the caps included): a cylinder of `capRadius` closed by
/// two half spheres. The cap radius is at most half the height. Segment counts at least 3 and 2.
std::shared_ptr<Geometry> makeCapsule(double capRadius, double height, int radialSegments = 48,
                                      int capSegments = 12);

/// Tube from y = −height/2 to height/2: outer and inner walls joined by flat rings at both ends.
/// The inner radius is at most the outer. Segment counts at least 3 and 1.
std::shared_ptr<Geometry> makeTube(double innerRadius, double outerRadius, double height,
                                   int radialSegments = 48, int heightSegments = 1);

}  // namespace orvanel::sg
