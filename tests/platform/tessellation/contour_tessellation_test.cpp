#include "platform/tessellation/contour_tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvanel::sg {
namespace {

// Sum of the triangles' signed areas; every triangle must wind counter-clockwise.
double coveredArea(const Triangulation& t) {
  double area = 0.0;
  for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3) {
    const glm::dvec2 a = t.vertices.at(t.indices[i]);
    const glm::dvec2 b = t.vertices.at(t.indices[i + 1]);
    const glm::dvec2 c = t.vertices.at(t.indices[i + 2]);
    const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    EXPECT_GT(twice, 0.0) << "triangle " << i / 3 << " is not counter-clockwise";
    area += twice / 2.0;
  }
  return area;
}

Contour square(double x0, double y0, double side, bool clockwise = false) {
  Contour c{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
  if (clockwise) {
    std::reverse(c.begin(), c.end());
  }
  return c;
}

TEST(ContourTessellationTest, WindingRulesDecideWhatIsInside) {
  struct Case {
    std::string name;
    std::vector<Contour> contours;
    WindingRule rule;
    double area;
  };
  const Case cases[] = {
      {"clockwise square", {square(0, 0, 2, true)}, WindingRule::nonzero, 4},
      // A hole wound against its outline is a hole under both rules.
      {"hole, opposite winding, nonzero",
       {square(0, 0, 4), square(1, 1, 2, true)},
       WindingRule::nonzero,
       12},
      {"hole, opposite winding, odd",
       {square(0, 0, 4), square(1, 1, 2, true)},
       WindingRule::odd,
       12},
      // Wound the same way, the inner square is covered twice: filled by nonzero, a hole by odd.
      {"nested, same winding, nonzero",
       {square(0, 0, 4), square(1, 1, 2)},
       WindingRule::nonzero,
       16},
      {"nested, same winding, odd", {square(0, 0, 4), square(1, 1, 2)}, WindingRule::odd, 12},
      // Overlapping squares need the corners where their edges cross.
      {"overlap, nonzero", {square(0, 0, 2), square(1, 1, 2)}, WindingRule::nonzero, 7},
      {"overlap, odd", {square(0, 0, 2), square(1, 1, 2)}, WindingRule::odd, 6},
      // A bow tie crosses itself; its two lobes wind opposite ways.
      {"bow tie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, WindingRule::nonzero, 2},
      {"degenerate contours", {{{0, 0}, {1, 1}}, {}}, WindingRule::nonzero, 0},
      {"collinear points", {{{0, 0}, {1, 0}, {2, 0}}}, WindingRule::nonzero, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Triangulation t = triangulateContours(c.contours, c.rule);
    EXPECT_NEAR(coveredArea(t), c.area, 1e-9);
  }
}

TEST(ContourTessellationTest, NonFinitePointsGiveNothing) {
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    const Triangulation t =
        triangulateContours({square(0, 0, 1), {{0, 0}, {bad, 0}, {1, 1}}}, WindingRule::nonzero);
    EXPECT_TRUE(t.vertices.empty());
    EXPECT_TRUE(t.indices.empty());
  }
}

}  // namespace
}  // namespace orvanel::sg
