/*
 * Tests how the USD loader turns Mesh prims into scene geometry. It covers how primvar
 * interpolation modes spread texture coordinates over drawn corners, how left-handed faces are
 * reversed and holes dropped, and how a concave polygon is triangulated. It also checks that
 * GeomSubsets split a mesh into elements with their own materials, that displayColor colours
 * unbound meshes, and that malformed meshes leave no geometry without failing the load. Each test
 * writes USDA through loadText, takes mesh M with meshGeometry, and maps its elements back to
 * texcoords or point numbers with helpers.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "import/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

// A unit quad split into two triangles (faces 0 and 1) over points 0 1 2 3, plus `extra` lines.
std::string twoTriangles(const std::string& extra) {
  // Every case shares these two faces, so expected lists read corners 0 1 2, then 0 2 3. `extra`
  // goes inside the Mesh block, before its closing brace.
  return "#usda 1.0\ndef Mesh \"M\"\n{\n"
         "    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
         "    int[] faceVertexCounts = [3, 3]\n"
         "    int[] faceVertexIndices = [0, 1, 2, 0, 2, 3]\n" +
         extra + "\n}\n";
}

orvanel::import::SceneFileLoad loadText(const std::string& text) {
  // The load finishes while the folder is in scope; later checks use only the returned scene.
  testing::TemporaryTestDirectory folder;
  return loadUsdScene(folder.writeFile("model.usda", text), {});
}

std::shared_ptr<sg::Geometry> meshGeometry(const import::SceneFileLoad& load) {
  auto node = load.scene->rootNode()->childNode("M", true);
  // Gives null both when no node M exists and when it has no geometry, so callers need a single
  // null check.
  return node ? node->geometry() : nullptr;
}

// The texture coordinate drawn at each corner of each triangle, in USD's orientation (v up).
std::vector<glm::dvec2> cornerTexcoords(const sg::Geometry& geometry) {
  // Walks every element's indices in order, giving one entry per drawn corner. An absent texcoord
  // source gives an empty list, which is what the short and out-of-range cases expect.
  std::vector<glm::dvec2> result;
  auto texcoords = geometry.firstSource(sg::GeometrySemantic::texcoord);
  if (!texcoords) {
    return result;
  }
  for (const auto& element : geometry.elements()) {
    for (std::uint32_t index : element->indices()) {
      auto t = texcoords->vector(index);
      // The stored v is turned back with 1 - v so comparisons are in USD's orientation; for
      // example, a stored (1, 0) reads as (1, 1), point C.
      result.emplace_back(t[0], 1.0 - t[1]);
    }
  }
  return result;
}

struct InterpolationCase {
  const char* label;
  const char* primvar;
  std::vector<glm::dvec2> expected;  // per triangle corner: 0 1 2, then 0 2 3
};

void PrintTo(const InterpolationCase& c, std::ostream* out) {
  *out << c.label;
}

class UsdPrimvarInterpolationTest : public ::testing::TestWithParam<InterpolationCase> {};

TEST_P(UsdPrimvarInterpolationTest, SpreadsTexcoordsOverTheMesh) {
  orvanel::import::SceneFileLoad load = loadText(twoTriangles(GetParam().primvar));
  auto geometry = meshGeometry(load);
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(cornerTexcoords(*geometry), GetParam().expected);
}

// The quad's points by number: A is 0, B is 1, C is 2 and D is 3.
const glm::dvec2 A{0, 0}, B{1, 0}, C{1, 1}, D{0, 1};

// Uniform gives one value per face: A for face 0 and C for face 1. faceVarying walks its six
// values in corner order. The indexed form maps indices [0, 0, 1, 1, 1, 0] through [A, C] to A A C
// C C A. Vertex and varying both index by point number.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsdPrimvarInterpolationTest,
    ::testing::Values(
        InterpolationCase{"constant",
                          "texCoord2f[] primvars:st = [(1, 1)] (interpolation = \"constant\")",
                          {C, C, C, C, C, C}},
        InterpolationCase{"uniform",
                          "texCoord2f[] primvars:st = [(0, 0), (1, 1)] (interpolation = "
                          "\"uniform\")",
                          {A, A, A, C, C, C}},
        InterpolationCase{"vertex",
                          "texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (0, 1)] "
                          "(interpolation = \"vertex\")",
                          {A, B, C, A, C, D}},
        InterpolationCase{"varying",
                          "texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (0, 1)] "
                          "(interpolation = \"varying\")",
                          {A, B, C, A, C, D}},
        InterpolationCase{"faceVarying",
                          "texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (1, 1), (0, 1), "
                          "(0, 0)] (interpolation = \"faceVarying\")",
                          {A, B, C, C, D, A}},
        InterpolationCase{"indexed_faceVarying",
                          "texCoord2f[] primvars:st = [(0, 0), (1, 1)] (interpolation = "
                          "\"faceVarying\")\n    int[] primvars:st:indices = [0, 0, 1, 1, 1, 0]",
                          {A, A, C, C, C, A}},
        // Too few values: the primvar is not used rather than read past its end.
        InterpolationCase{
            "short", "texCoord2f[] primvars:st = [(0, 0)] (interpolation = \"vertex\")", {}},
        InterpolationCase{"index_out_of_range",
                          "texCoord2f[] primvars:st = [(0, 0)] (interpolation = "
                          "\"vertex\")\n    int[] primvars:st:indices = [0, 0, 0, 7]",
                          {}}),
    [](const ::testing::TestParamInfo<InterpolationCase>& info) { return info.param.label; });

// Maps each corner of one element back to its point. On y = 0 the number is x, so 0 or 1; on y = 1
// it is 3 − x, so (1, 1) is 2 and (0, 1) is 3. Truncation to int is exact for the unit quad's
// corners.
std::vector<std::uint32_t> cornerPoints(const sg::Geometry& geometry, std::size_t element) {
  // Positions identify the points: x + 2y is the point number of the unit quad.
  auto positions = geometry.firstSource(sg::GeometrySemantic::vertex);
  std::vector<std::uint32_t> points;
  for (std::uint32_t index : geometry.elements()[element]->indices()) {
    auto p = positions->vector(index);
    const int x = static_cast<int>(p[0]), y = static_cast<int>(p[1]);
    points.push_back(y == 0 ? static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(3 - x));
  }
  return points;
}

// Face 1 is a hole and is dropped, leaving one element. Face 0 is authored 0 1 2 with leftHanded
// orientation and is expected as 0 2 1.
TEST(UsdMeshConversionTest, LeftHandedFacesAreReversedAndHolesLeftOut) {
  auto geometry = meshGeometry(loadText(
      twoTriangles("uniform token orientation = \"leftHanded\"\n    int[] holeIndices = [1]")));
  ASSERT_NE(geometry, nullptr);
  ASSERT_EQ(geometry->elements().size(), 1u);
  EXPECT_EQ(cornerPoints(*geometry, 0), (std::vector<std::uint32_t>{0, 2, 1}));
}

TEST(UsdMeshConversionTest, ConcavePolygonsAreSplitInsideTheirOutline) {
  // An L-shaped hexagon whose fan from the first corner would leave the outline.
  auto geometry = meshGeometry(loadText(
      "#usda 1.0\ndef Mesh \"M\"\n{\n"
      "    point3f[] points = [(1, 1, 0), (0, 2, 0), (0, 0, 0), (2, 0, 0), (2, 1, 0), (1, 1, 0)]\n"
      "    int[] faceVertexCounts = [5]\n    int[] faceVertexIndices = [0, 1, 2, 3, 4]\n}\n"));
  ASSERT_NE(geometry, nullptr);
  auto positions = geometry->firstSource(sg::GeometrySemantic::vertex);
  double area = 0.0;
  auto indices = geometry->elements().front()->indices();
  // Five corners make three triangles, so nine indices.
  ASSERT_EQ(indices.size(), 9u);
  for (std::size_t t = 0; t < indices.size(); t += 3) {
    auto a = positions->vector(indices[t]), b = positions->vector(indices[t + 1]),
         c = positions->vector(indices[t + 2]);
    // Half the cross product gives each triangle's signed area; a clockwise triangle would
    // subtract from the sum.
    area += 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
  }
  EXPECT_NEAR(area, 2.5, 1e-9);  // every triangle inside, counter-clockwise
}

// Subset Top takes face 1 and binds Red; face 0 keeps the mesh's Base binding.
TEST(UsdMeshConversionTest, GeomSubsetsGetElementsWithTheirMaterials) {
  orvanel::import::SceneFileLoad load = loadText(R"(#usda 1.0
def Xform "World"
{
    def Mesh "M" (
        prepend apiSchemas = ["MaterialBindingAPI"]
    )
    {
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        int[] faceVertexCounts = [3, 3]
        int[] faceVertexIndices = [0, 1, 2, 0, 2, 3]
        uniform bool doubleSided = 1
        rel material:binding = </World/Looks/Base>
        def GeomSubset "Top"
        {
            uniform token elementType = "face"
            uniform token familyName = "materialBind"
            int[] indices = [1]
            rel material:binding = </World/Looks/Red>
        }
    }
    def Scope "Looks"
    {
        def Material "Base" {}
        def Material "Red"
        {
            token outputs:surface.connect = </World/Looks/Red/Surface.outputs:surface>
            def Shader "Surface"
            {
                uniform token info:id = "UsdPreviewSurface"
                color3f inputs:diffuseColor = (1, 0, 0)
                float inputs:metallic = 0.25
                float inputs:opacity = 0.5
                token outputs:surface
            }
        }
    }
}
)");
  auto geometry = meshGeometry(load);
  ASSERT_NE(geometry, nullptr);
  ASSERT_EQ(geometry->elements().size(), 2u);
  // The subset's element comes first: element 0 is face 1 (0 2 3) and element 1 is the remaining
  // face 0.
  EXPECT_EQ(cornerPoints(*geometry, 0), (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_EQ(cornerPoints(*geometry, 1), (std::vector<std::uint32_t>{0, 1, 2}));
  auto red = geometry->materialForElement(0);
  auto base = geometry->materialForElement(1);
  EXPECT_EQ(red->name, "Red");
  EXPECT_EQ(base->name, "Base");
  // doubleSided, authored on the mesh, is expected on the bound material.
  EXPECT_TRUE(red->isDoubleSided);
  EXPECT_EQ(red->lightingModel, sg::LightingModel::physicallyBased);
  // Exact comparison works here because channels of 0 and 1 are unchanged by sRGB encoding.
  // Opacity 0.5 becomes transparency 0.5.
  EXPECT_EQ(red->diffuse.contents, sg::MaterialContents(sg::Color{{1, 0, 0, 1}}));
  EXPECT_EQ(red->metalness.contents, sg::MaterialContents(0.25));
  EXPECT_DOUBLE_EQ(red->transparency, 0.5);
}

TEST(UsdMeshConversionTest, DisplayColourColoursUnboundMeshes) {
  auto geometry = meshGeometry(loadText(twoTriangles(
      "color3f[] primvars:displayColor = [(1, 1, 1)] (interpolation = \"constant\")")));
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->materials().front()->diffuse.contents,
            sg::MaterialContents(sg::Color{{1, 1, 1, 1}}));
  auto perVertex = meshGeometry(loadText(
      twoTriangles("color3f[] primvars:displayColor = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 1)] "
                   "(interpolation = \"vertex\")")));
  ASSERT_NE(perVertex, nullptr);
  auto colors = perVertex->firstSource(sg::GeometrySemantic::color);
  ASSERT_NE(colors, nullptr);
  // Vertex interpolation keeps one colour per point, four here.
  EXPECT_EQ(colors->vectorCount(), 4u);
}

TEST(UsdMeshConversionTest, MalformedMeshesDrawNothingAndDoNotFailTheLoad) {
  // The four bodies are: too few indices for the count, a negative count, an index past the three
  // points, and a two-corner face. Each must leave node M without geometry.
  for (const char* body : {
           "int[] faceVertexCounts = [3]\n int[] faceVertexIndices = [0, 1]",  // too few indices
           "int[] faceVertexCounts = [-3]\n int[] faceVertexIndices = [0, 1, 2]",
           "int[] faceVertexCounts = [3]\n int[] faceVertexIndices = [0, 1, 99]",
           "int[] faceVertexCounts = [2]\n int[] faceVertexIndices = [0, 1]",
       }) {
    SCOPED_TRACE(body);
    orvanel::import::SceneFileLoad load =
        loadText(std::string("#usda 1.0\ndef Mesh \"M\"\n{\n") +
                 "point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]\n" + body + "\n}\n");
    // The node itself must still exist, so the load carries on and only this mesh's geometry is
    // left out.
    auto node = load.scene->rootNode()->childNode("M", true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->geometry(), nullptr);
  }
}

}  // namespace
}  // namespace orvanel::import::usd
