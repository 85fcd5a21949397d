/*
 * Checks how Points and BasisCurves prims become drawable geometry. Each test passes a small usda
 * body to loadPrim, which writes it to a temporary folder, loads it and returns the named node
 * only when it carries geometry. indicesOf turns each element's indices into a plain list, whether
 * they are stored or sequential, so the tests can compare exactly which points or line ends get
 * drawn. The points tests cover grouping by width, the pixel-sized fallback and colour placement.
 * The curves tests cover line segments, Bézier tessellation, periodic wrap and bases that are not
 * evaluated.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "import/usd/schema/points_conversion.h"
#include "import/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

// Returns null both when the node is missing and when it has no geometry, so the caller's one
// ASSERT_NE covers both; the EXPECT_NE below still names a missing node.
std::shared_ptr<sg::Node> loadPrim(const std::string& usda, const std::string& name) {
  testing::TemporaryTestDirectory folder;
  orvanel::import::SceneFileLoad load =
      loadUsdScene(folder.writeFile("model.usda", "#usda 1.0\n" + usda), {});
  // Any warning fails the test, so every sample must be input the reader fully supports.
  EXPECT_TRUE(load.warnings.empty());
  auto node = load.scene->rootNode()->childNode(name, true);
  EXPECT_NE(node, nullptr) << name;
  return node && node->geometry() ? node : nullptr;
}

// A sequential element stores no indices and draws vertices 0 to indexCount-1 in order; with an
// index count of 3 this yields {0, 1, 2}, so stored and sequential elements compare alike.
std::vector<std::uint32_t> indicesOf(const sg::GeometryElement& element) {
  if (element.isSequential()) {
    std::vector<std::uint32_t> implied(element.indexCount());
    for (std::uint32_t i = 0; i < implied.size(); ++i) {
      implied[i] = i;
    }
    return implied;
  }
  return {element.indices().begin(), element.indices().end()};
}

TEST(UsdPointsTest, PointsOfOneWidthShareAnElementSizedInSceneUnits) {
  const auto node = loadPrim(R"(
def Points "Dots"
{
    point3f[] points = [(0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0)]
    float[] widths = [0.1, 0.2, 0.1, 0.3] (interpolation = "vertex")
    color3f[] primvars:displayColor = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 1)] (
        interpolation = "vertex"
    )
}
)",
                             "Dots");
  ASSERT_NE(node, nullptr);
  const sg::Geometry& geometry = *node->geometry();
  EXPECT_EQ(geometry.vertexCount(), 4u);
  // Widths 0.1, 0.2, 0.1 and 0.3 have three distinct values, so there are three elements: 0.1
  // holds points 0 and 2, 0.2 point 1, and 0.3 point 3, in the order listed in expected.
  ASSERT_EQ(geometry.elements().size(), 3u);
  const std::pair<float, std::vector<std::uint32_t>> expected[] = {
      {0.1f, {0, 2}}, {0.2f, {1}}, {0.3f, {3}}};
  for (std::size_t e = 0; e < 3; ++e) {
    const sg::GeometryElement& element = *geometry.elements()[e];
    EXPECT_EQ(element.primitiveType(), sg::PrimitiveType::point);
    EXPECT_TRUE(element.pointSizeIsInSceneUnits());
    EXPECT_FLOAT_EQ(static_cast<float>(element.pointSize()), expected[e].first);
    EXPECT_EQ(indicesOf(element), expected[e].second);
  }
  // Per-point colours with a white material.
  const auto colors = geometry.firstSource(sg::GeometrySemantic::color);
  ASSERT_NE(colors, nullptr);
  // Source vector 1 is the second point's colour, green, with an alpha of 1 added to the authored
  // rgb.
  EXPECT_EQ(std::vector<float>(colors->vector(1).begin(), colors->vector(1).end()),
            (std::vector<float>{0, 1, 0, 1}));
  // The colours come from the per-vertex source, so the material stays white and does not tint
  // them.
  EXPECT_EQ(*geometry.materials().front()->diffuse.color(), sg::Color::white());
}

TEST(UsdPointsTest, PointsWithoutWidthsGetAFixedPixelSizeAndTheirDisplayColour) {
  const auto node = loadPrim(R"(
def Points "Plain"
{
    point3f[] points = [(0, 0, 0), (0, 1, 0)]
    color3f[] primvars:displayColor = [(0, 0, 1)]
}
)",
                             "Plain");
  ASSERT_NE(node, nullptr);
  const sg::Geometry& geometry = *node->geometry();
  ASSERT_EQ(geometry.elements().size(), 1u);
  const sg::GeometryElement& element = *geometry.elements()[0];
  EXPECT_EQ(indicesOf(element), (std::vector<std::uint32_t>{0, 1}));
  // With no widths the size is in pixels, and the screen-space cap of at least
  // kDefaultPointDiameter keeps it from shrinking the points.
  EXPECT_FALSE(element.pointSizeIsInSceneUnits());
  EXPECT_EQ(element.pointSize(), kDefaultPointDiameter);
  EXPECT_GE(2.0 * element.maximumPointScreenSpaceRadius(), kDefaultPointDiameter);
  // A single displayColor value makes no per-point source; it becomes the material's diffuse
  // colour instead.
  EXPECT_EQ(geometry.firstSource(sg::GeometrySemantic::color), nullptr);
  EXPECT_EQ(*geometry.materials().front()->diffuse.color(), (sg::Color{{0, 0, 1, 1}}));
}

// 100 points with widths 1 to 100, plus a 101st point with width -1, force grouping into at most
// 17 elements.
TEST(UsdPointsTest, ManyDifferentWidthsAreGroupedAndEveryPointDrawnOnce) {
  std::string points, widths;
  for (int i = 0; i < 100; ++i) {
    points += "(" + std::to_string(i) + ", 0, 0),";
    widths += std::to_string(1 + i) + ",";
  }
  widths += "-1,";  // no usable width: drawn at the fixed size
  points += "(0, 1, 0),";
  const auto node = loadPrim("def Points \"Cloud\"\n{\n    point3f[] points = [" + points +
                                 "]\n    float[] widths = [" + widths + "]\n}\n",
                             "Cloud");
  ASSERT_NE(node, nullptr);
  const auto& elements = node->geometry()->elements();
  EXPECT_LE(elements.size(), 17u);
  std::multiset<std::uint32_t> drawn;
  for (const auto& element : elements) {
    for (std::uint32_t index : indicesOf(*element)) {
      drawn.insert(index);
      // Only the 100 sized points are checked, each against its own width with a 20% tolerance.
      // For example, point 49 has width 50, so its group size must lie in 40 to 60.
      if (index < 100 && element->pointSizeIsInSceneUnits()) {
        // Each point's group is drawn within a factor of the spread of its neighbours.
        EXPECT_NEAR(element->pointSize(), index + 1, 0.2 * (index + 1)) << index;
      }
    }
  }
  // 101 draws in total and 101 distinct indices together mean every point is drawn exactly once.
  EXPECT_EQ(drawn.size(), 101u);
  EXPECT_EQ(std::set<std::uint32_t>(drawn.begin(), drawn.end()).size(), 101u);
}

// Counts [3, 2] split the five points into the curves 0-1-2 and 3-4, giving the segments (0,1),
// (1,2) and (3,4), with none joining the two curves.
TEST(UsdCurvesTest, LinearCurvesAreLinesThroughTheirVerticesColouredPerCurve) {
  const auto node = loadPrim(R"(
def BasisCurves "Lines"
{
    uniform token type = "linear"
    int[] curveVertexCounts = [3, 2]
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (5, 5, 5), (6, 6, 6)]
    color3f[] primvars:displayColor = [(1, 0, 0), (0, 1, 0)] (interpolation = "uniform")
}
)",
                             "Lines");
  ASSERT_NE(node, nullptr);
  const sg::Geometry& geometry = *node->geometry();
  ASSERT_EQ(geometry.elements().size(), 1u);
  EXPECT_EQ(geometry.elements()[0]->primitiveType(), sg::PrimitiveType::line);
  EXPECT_EQ(indicesOf(*geometry.elements()[0]), (std::vector<std::uint32_t>{0, 1, 1, 2, 3, 4}));
  const auto colors = geometry.firstSource(sg::GeometrySemantic::color);
  ASSERT_NE(colors, nullptr);
  // The uniform colour is spread over each curve's vertices: vertex 2 ends the red curve and
  // vertex 3 starts the green one.
  EXPECT_EQ(colors->vector(2)[0], 1.0f);  // the first curve is red
  EXPECT_EQ(colors->vector(3)[1], 1.0f);  // the second green
}

// A four-point Bézier at t = 0.5 reaches y = 3·0.25·0.5·2 + 3·0.5·0.25·2 = 1.5, below its control
// height of 2. Five points do not fit 4 + 3k, so the curve falls back to its polyline. The
// periodic square adds a closing segment, giving 4 lines on 4 points.
TEST(UsdCurvesTest, CubicCurvesFollowTheirShapeAndOddCountsTheirControlVertices) {
  struct Case {
    const char* attributes;
    std::size_t drawnPoints;
    std::size_t lines;
    double highest;  // a Bézier curve stays below its control points
  };
  const Case cases[] = {
      // One Bézier segment in 16 steps, from its first control point to its last.
      {R"(uniform token basis = "bezier"
    int[] curveVertexCounts = [4]
    point3f[] points = [(0, 0, 0), (1, 2, 0), (2, 2, 0), (3, 0, 0)])",
       17, 16, 1.5},
      // Five vertices make no whole Bézier segments: the control polyline.
      {R"(uniform token basis = "bezier"
    int[] curveVertexCounts = [5]
    point3f[] points = [(0, 0, 0), (1, 2, 0), (2, 2, 0), (3, 0, 0), (4, 0, 0)])",
       5, 4, 2.0},
      // A closed linear square returns to its first point.
      {R"(uniform token type = "linear"
    uniform token wrap = "periodic"
    int[] curveVertexCounts = [4]
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])",
       4, 4, 1.0},
      // A basis this reader does not evaluate: its control polyline.
      {R"(uniform token basis = "hermite"
    int[] curveVertexCounts = [4]
    point3f[] points = [(0, 0, 0), (1, 2, 0), (2, 2, 0), (3, 0, 0)])",
       4, 3, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const auto node = loadPrim(
        std::string("def BasisCurves \"Curve\"\n{\n    ") + c.attributes + "\n}\n", "Curve");
    ASSERT_NE(node, nullptr);
    const sg::Geometry& geometry = *node->geometry();
    EXPECT_EQ(geometry.vertexCount(), c.drawnPoints);
    EXPECT_EQ(geometry.elements()[0]->primitiveCount(), c.lines);
    const auto box = geometry.boundingBox();
    ASSERT_TRUE(box.has_value());
    // Every case starts at the origin and never goes left of it, so the minimum x is exactly 0.
    EXPECT_EQ(box->min.x, 0.0);
    EXPECT_DOUBLE_EQ(box->max.y, c.highest);
  }
}

}  // namespace
}  // namespace orvanel::import::usd
