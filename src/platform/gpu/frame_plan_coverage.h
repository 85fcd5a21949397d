#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/gpu/frame_plan.h"

namespace orvanel::memory {
class WorkBudget;
}

namespace orvanel::gpu::detail {

/// A corner of a primitive as the estimate sees it: its clip coordinates (the projection times
/// the model-view transform applied to its position), the planes of the view volume it lies
/// outside of (one bit each) and, when it lies inside them all, its place on screen in pixels
/// (from the viewport's centre).
struct ProjectedCorner {
  glm::vec4 clip{0.0f};
  glm::vec2 screen{0.0f};
  unsigned outside = 0;
};

/// The pixels one primitive touches, estimated from its corners for a viewport of `width` ×
/// `height` pixels. Whatever lies outside the view volume (beside or behind the camera, past the
/// far plane) is clipped away first, so a primitive out of sight costs 0.
class CoverageEstimator {
 public:
  CoverageEstimator(int width, int height, bool reversedDepth);

  /// The corner at `position` (x, y, z) under `transform` (projection × model-view).
  ProjectedCorner project(const glm::mat4& transform, const glm::vec3& position) const;

  /// A filled triangle: its area on screen plus half the pixels along its edges, each edge
  /// counting the pixels along its longer axis (a rasterizer visits every pixel an edge passes
  /// through, so a long sliver costs its length even when its area is nearly none). A face that
  /// `culling` drops, given the winding of the front faces, costs 0.
  double triangle(const ProjectedCorner& a, const ProjectedCorner& b, const ProjectedCorner& c,
                  FaceCulling culling, FrontFace frontFace) const;
  /// A line (or a triangle's edge in wireframe): the pixels along its longer axis, at least 1.
  double line(const ProjectedCorner& a, const ProjectedCorner& b) const;
  /// A point of `diameter` pixels: its square when its centre is in view, else 0.
  double point(const ProjectedCorner& centre, double diameter) const;

 private:
  // The triangle's part inside the view volume, for corners that are not all inside.
  double clippedTriangle(const ProjectedCorner& a, const ProjectedCorner& b,
                         const ProjectedCorner& c, FaceCulling culling, FrontFace frontFace) const;
  // Whether a face of twice the signed area `twiceArea` (counter-clockwise positive) is dropped.
  bool culled(double twiceArea, FaceCulling culling, FrontFace frontFace) const;

  bool reversedDepth_;
  // The six planes of the view volume as coefficients: a point p is inside when dot(plane, p)
  // is at least 0 for each.
  glm::dvec4 planes_[6];
  float halfWidth_;
  float halfHeight_;
  double viewPixels_;
};

/// The limits of a point's diameter in pixels, from its element's radius limits.
glm::dvec2 pointDiameterLimits(const sg::GeometryElement& element);
/// The diameter in pixels of a point sized in pixels: at least one pixel.
float pointDiameter(const sg::GeometryElement& element);
/// Pixels per unit of a node's own length at distance 1 from the camera (at any distance for an
/// orthographic camera): the projection's vertical scale over half the viewport height, times
/// the node's mean scale in view space.
float pointScale(const FramePlan& plan, const glm::mat4& modelView);

/// Estimates the pixels each draw of `plan` covers (DrawItem::coveredPixels, and their sum in
/// FramePlan::coveredPixels), charging each draw's estimate to `budget` (when given) as it is
/// made, so that a frame past the budget's limit of covered pixels is refused
/// (memory::WorkBudgetError) before the rest is estimated and before anything is drawn. Marks
/// where the frame's pieces end (DrawItem::pieceEnds): a piece takes at most `pieces.primitives`
/// primitives and, unless one primitive alone covers more, at most `pieces.coveredPixels`
/// pixels; a triangle strip is only cut after an even number of its triangles, so that each part
/// keeps its winding. Checks for cancellation of the run as it goes.
void estimateCoverage(FramePlan& plan, const FramePieceLimits& pieces, memory::WorkBudget* budget);

}  // namespace orvanel::gpu::detail
