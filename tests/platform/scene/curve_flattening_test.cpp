/*
 * Tests flattenQuadratic and flattenCubic, which append polyline points approximating a Bézier
 * curve. The curve's start point is left out and its end point is included. largestStray samples
 * the curve densely and measures how far any sample lies from the polyline. The tests check that
 * the polyline stays within the tolerance, that it gains points as the tolerance shrinks, and that
 * degenerate tolerances are held to a fixed segment count.
 */
#include "platform/scene/curve_flattening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

namespace orvanel::sg {
namespace {

// The projection parameter is clamped to [0, 1], so the distance is to the nearest point of the
// segment rather than of the infinite line. A zero-length segment falls back to the distance from
// a.
double distanceToSegment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
  const glm::dvec2 ab = b - a;
  const double lengthSquared = glm::dot(ab, ab);
  const double t =
      lengthSquared > 0 ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
  return glm::length(p - (a + t * ab));
}

// The largest distance from densely sampled curve points to the polyline start, points...
double largestStray(const std::function<glm::dvec2(double)>& curve,
                    const std::vector<glm::dvec2>& points) {
  // The flatteners leave out the start point, so it is put in front here to close the first
  // segment.
  std::vector<glm::dvec2> polyline{curve(0.0)};
  polyline.insert(polyline.end(), points.begin(), points.end());
  double worst = 0.0;
  // 2001 samples at t = i / 2000 cover both ends of the curve.
  for (int i = 0; i <= 2000; ++i) {
    const glm::dvec2 p = curve(i / 2000.0);
    double nearest = std::numeric_limits<double>::max();
    for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
      nearest = std::min(nearest, distanceToSegment(p, polyline[k], polyline[k + 1]));
    }
    worst = std::max(worst, nearest);
  }
  return worst;
}

struct CurveCase {
  std::string name;
  std::function<glm::dvec2(double)> curve;
  std::function<void(double, std::vector<glm::dvec2>&)> flatten;
};

std::vector<CurveCase> curveCases() {
  const glm::dvec2 p0{0, 0}, p1{50, 200}, p2{300, -100}, p3{120, 40};
  // The lambdas capture the control points by value, so each case keeps working after this
  // function returns.
  return {
      {"quadratic",
       [=](double t) { return (1 - t) * (1 - t) * p0 + 2 * (1 - t) * t * p1 + t * t * p2; },
       [=](double tolerance, std::vector<glm::dvec2>& out) {
         flattenQuadratic(p0, p1, p2, tolerance, out);
       }},
      {"cubic",
       [=](double t) {
         const double s = 1 - t;
         return s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
       },
       [=](double tolerance, std::vector<glm::dvec2>& out) {
         flattenCubic(p0, p1, p2, p3, tolerance, out);
       }},
  };
}

TEST(CurveFlatteningTest, SegmentsStayWithinTheToleranceAndEndAtTheEndPoint) {
  for (const CurveCase& c : curveCases()) {
    std::size_t previousCount = 0;
    for (double tolerance : {20.0, 2.0, 0.2}) {
      SCOPED_TRACE(c.name + " at " + std::to_string(tolerance));
      std::vector<glm::dvec2> points;
      c.flatten(tolerance, points);
      ASSERT_FALSE(points.empty());
      // At t = 1 every weight but the last is exactly 0, so curve(1.0) is exactly the last control
      // point and exact equality can be tested.
      EXPECT_EQ(points.back(), c.curve(1.0));
      EXPECT_LE(largestStray(c.curve, points), tolerance);
      // Going from tolerance 20 to 2 to 0.2 must give strictly more points each time.
      EXPECT_GT(points.size(), previousCount);
      previousCount = points.size();
    }
  }
}

TEST(CurveFlatteningTest, StraightCurvesTakeOneSegmentAndTinyTolerancesAreCapped) {
  std::vector<glm::dvec2> points;
  // The control points lie on one line, so a single point, the end, is enough even at a tolerance
  // of 0.01.
  flattenQuadratic({0, 0}, {1, 1}, {2, 2}, 0.01, points);
  EXPECT_EQ(points, (std::vector<glm::dvec2>{{2, 2}}));
  for (const CurveCase& c : curveCases()) {
    // Zero, negative, vanishingly small and NaN tolerances all yield exactly kMaximumCurveSegments
    // points.
    for (double tolerance : {0.0, -1.0, 1e-300, std::numeric_limits<double>::quiet_NaN()}) {
      points.clear();
      c.flatten(tolerance, points);
      EXPECT_EQ(points.size(), std::size_t(kMaximumCurveSegments)) << c.name << " " << tolerance;
    }
  }
}

}  // namespace
}  // namespace orvanel::sg
