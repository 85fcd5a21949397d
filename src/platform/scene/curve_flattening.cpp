#include "platform/scene/curve_flattening.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace orvanel::sg {

namespace {

// Segments needed when the curve's second derivative never exceeds `curvatureBound`: a segment
// of parameter length h strays at most curvatureBound · h² / 8 from its arc.
int segmentCount(double curvatureBound, double tolerance) {
  if (!(tolerance > 0.0)) {
    return kMaximumCurveSegments;
  }
  const double needed = std::ceil(std::sqrt(curvatureBound / (8.0 * tolerance)));
  if (!(needed < kMaximumCurveSegments)) {
    return kMaximumCurveSegments;
  }
  return std::max(1, static_cast<int>(needed));
}

}  // namespace

void flattenQuadratic(glm::dvec2 start, glm::dvec2 control, glm::dvec2 end, double tolerance,
                      std::vector<glm::dvec2>& points) {
  // B''(t) = 2 (start − 2 control + end), the same everywhere.
  const int n = segmentCount(2.0 * glm::length(start - 2.0 * control + end), tolerance);
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double s = 1.0 - t;
    points.push_back(s * s * start + 2.0 * s * t * control + t * t * end);
  }
  points.push_back(end);
}

void flattenCubic(glm::dvec2 start, glm::dvec2 control1, glm::dvec2 control2, glm::dvec2 end,
                  double tolerance, std::vector<glm::dvec2>& points) {
  // B''(t) = 6 ((1 − t) a + t b): its length never exceeds 6 max(|a|, |b|).
  const glm::dvec2 a = start - 2.0 * control1 + control2;
  const glm::dvec2 b = control1 - 2.0 * control2 + end;
  const int n = segmentCount(6.0 * std::max(glm::length(a), glm::length(b)), tolerance);
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double s = 1.0 - t;
    points.push_back(s * s * s * start + 3.0 * s * s * t * control1 + 3.0 * s * t * t * control2 +
                     t * t * t * end);
  }
  points.push_back(end);
}

}  // namespace orvanel::sg
