#include "import/usd/schema/basis_curve_evaluation.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanel::import::usd {
namespace {

constexpr CurveForm kLinear{CurveBasis::linear, CurveWrap::nonperiodic};
constexpr CurveForm kBezier{CurveBasis::bezier, CurveWrap::nonperiodic};
constexpr CurveForm kBspline{CurveBasis::bspline, CurveWrap::nonperiodic};
constexpr CurveForm kCatmullRom{CurveBasis::catmullRom, CurveWrap::nonperiodic};

std::vector<glm::dvec4> along(std::initializer_list<double> xs) {
  std::vector<glm::dvec4> points;
  for (double x : xs) {
    points.emplace_back(x, x * x, 0.0, 0.0);
  }
  return points;
}

TEST(UsdBasisCurveEvaluationTest, SegmentCountsFollowBasisAndWrap) {
  struct Case {
    CurveForm form;
    std::size_t vertices;
    std::size_t segments;
  };
  const Case cases[] = {
      {kLinear, 1, 0},
      {kLinear, 4, 3},
      {{CurveBasis::linear, CurveWrap::periodic}, 4, 4},
      {kBezier, 4, 1},
      {kBezier, 7, 2},
      {kBezier, 6, 0},  // not a whole number of segments
      {{CurveBasis::bezier, CurveWrap::periodic}, 6, 2},
      {{CurveBasis::bezier, CurveWrap::pinned}, 7, 2},
      {kBspline, 3, 0},
      {kBspline, 6, 3},
      {{CurveBasis::bspline, CurveWrap::periodic}, 6, 6},
      {{CurveBasis::catmullRom, CurveWrap::pinned}, 6, 5},
      {{CurveBasis::catmullRom, CurveWrap::pinned}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << int(c.form.basis) << "/" << int(c.form.wrap) << " " << c.vertices);
    EXPECT_EQ(curveSegmentCount(c.form, c.vertices), c.segments);
  }
}

// Which control points a curve passes through tells its basis and end handling apart.
TEST(UsdBasisCurveEvaluationTest, CurvesPassThroughThePointsTheirBasisInterpolates) {
  const std::vector<glm::dvec4> controls = along({0, 1, 2, 3, 4, 5, 6});
  struct Case {
    CurveForm form;
    std::size_t segments;
    // Segment ends and the control value the curve passes through there.
    std::vector<std::pair<std::size_t, double>> passes;
  };
  const Case cases[] = {
      // A Bézier curve reaches every third point.
      {kBezier, 2, {{0, 0}, {1, 3}, {2, 6}}},
      // Catmull-Rom passes through the inner points; pinned, through the ends as well.
      {kCatmullRom, 4, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
      {{CurveBasis::catmullRom, CurveWrap::pinned}, 6, {{0, 0}, {1, 1}, {5, 5}, {6, 6}}},
      // A pinned B-spline starts and ends at the end points.
      {{CurveBasis::bspline, CurveWrap::pinned}, 6, {{0, 0}, {6, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.form.basis) * 10 + int(c.form.wrap));
    ASSERT_EQ(curveSegmentCount(c.form, controls.size()), c.segments);
    std::vector<glm::dvec4> points;
    evaluateCurve(c.form, controls, 4, points);
    ASSERT_EQ(points.size(), 4 * c.segments + 1);
    for (const auto& [end, x] : c.passes) {
      EXPECT_NEAR(points[4 * end].x, x, 1e-12) << end;
      EXPECT_NEAR(points[4 * end].y, x * x, 1e-12) << end;
    }
  }
}

TEST(UsdBasisCurveEvaluationTest, ABsplineOfPointsOnAParabolaStaysOnIt) {
  // Uniform B-splines reproduce quadratics exactly: every evaluated point of a parabola's samples
  // lies on the parabola shifted by the spline's constant offset (1/3 of the step squared).
  std::vector<glm::dvec4> points;
  evaluateCurve(kBspline, along({0, 1, 2, 3, 4}), 8, points);
  ASSERT_EQ(points.size(), 2u * 8u + 1u);
  for (const glm::dvec4& p : points) {
    EXPECT_NEAR(p.y, p.x * p.x + 1.0 / 3.0, 1e-12);
  }
}

TEST(UsdBasisCurveEvaluationTest, ClosedCurvesGiveOnePointPerStepAndWrapTheirVaryingValues) {
  const CurveForm closed{CurveBasis::bezier, CurveWrap::periodic};
  std::vector<glm::dvec4> points;
  evaluateCurve(closed, along({0, 1, 2, 3, 4, 5}), 4, points);
  EXPECT_EQ(points.size(), 8u);  // 2 segments, the end of the last is the first point
  EXPECT_EQ(points.front(), along({0}).front());
  EXPECT_EQ(points[4], along({3}).front());

  std::vector<glm::dvec4> varying;
  evaluateVarying(closed, 2, along({0, 10}), 4, varying);
  ASSERT_EQ(varying.size(), 8u);
  EXPECT_DOUBLE_EQ(varying[2].x, 5.0);  // halfway from the first value to the second
  EXPECT_DOUBLE_EQ(varying[6].x, 5.0);  // and back again
  EXPECT_EQ(curveVaryingCount(closed, 2), 2u);
  EXPECT_EQ(curveVaryingCount(kBezier, 2), 3u);
}

TEST(UsdBasisCurveEvaluationTest, CountsThatMakeNoSegmentGiveNothing) {
  std::vector<glm::dvec4> points;
  evaluateCurve(kBezier, along({0, 1, 2, 3, 4}), 4, points);
  evaluateVarying(kBezier, 1, along({0}), 4, points);  // too few values
  EXPECT_TRUE(points.empty());
}

}  // namespace
}  // namespace orvanel::import::usd
