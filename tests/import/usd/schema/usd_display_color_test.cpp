// Display colours and opacities as the USD reader hands them to the renderer: linear in every
// interpolation, on meshes, points and the implicit shapes alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "import/usd/schema/value_reading.h"
#include "import/usd/usd_scene_loader.h"
#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/node.h"
#include "support/case_name.h"
#include "support/render_scene_fixture.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

// Each call writes the body to model.usda in a fresh temporary directory, so the tests share no
// files.
orvanel::import::SceneFileLoad loadText(const std::string& body) {
  testing::TemporaryTestDirectory folder;
  return loadUsdScene(folder.writeFile("model.usda", "#usda 1.0\n" + body), {});
}

// A quad from (x, -0.4) to (x + 0.8, 0.4) at z = -1, with `primvars` authored on it.
std::string quad(const std::string& name, double x, const std::string& primvars) {
  // std::to_string prints six decimals: x = -0.9 gives "-0.900000" and the right edge -0.1 gives
  // "-0.100000", which usda reads as ordinary floats.
  const std::string left = std::to_string(x);
  const std::string right = std::to_string(x + 0.8);
  // The corners run counter-clockwise as seen from +z, and `primvars` is pasted in just before the
  // closing brace, so it must be complete usda property lines.
  return "def Mesh \"" + name + "\"\n{\n    point3f[] points = [(" + left + ", -0.4, -1), (" +
         right + ", -0.4, -1), (" + right + ", 0.4, -1), (" + left +
         ", 0.4, -1)]\n    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, "
         "3]\n" +
         primvars + "\n}\n";
}

// The loaded scene drawn at 64 x 64 with every material unlit, so that a pixel is the colour
// itself: linear 0.5 is the sRGB byte 188.
image::RgbaImage renderUnlit(const orvanel::import::SceneFileLoad& load) {
  // Every material is switched to the constant model before drawing, so lighting cannot change the
  // pixel values the tests compare with 188.
  load.scene->rootNode()->enumerateHierarchy([](sg::Node& node, bool&) {
    if (node.geometry()) {
      for (const auto& material : node.geometry()->materials()) {
        material->lightingModel = sg::LightingModel::constant;
      }
    }
  });
  // The fixture supplies the camera; only its scene is replaced by the loaded one.
  gpu::testing::SceneFixture fixture;
  fixture.scene = load.scene;
  gpu::OffscreenRenderer renderer;
  return renderer.render(*fixture.scene, *fixture.camera, 64, 64);
}

TEST(UsdDisplayColorTest, AHalfGreyPerVertexDrawsLikeAConstantHalfGrey) {
  orvanel::import::SceneFileLoad load = loadText(
      quad("PerVertex", -0.9,
           "    color3f[] primvars:displayColor = [(0.5, 0.5, 0.5), (0.5, 0.5, 0.5), (0.5, 0.5, "
           "0.5), (0.5, 0.5, 0.5)] (interpolation = \"vertex\")") +
      quad("Constant", 0.1, "    color3f[] primvars:displayColor = [(0.5, 0.5, 0.5)]"));
  ASSERT_TRUE(load.warnings.empty());
  for (const char* name : {"PerVertex", "Constant"}) {
    auto node = load.scene->rootNode()->childNode(name, true);
    ASSERT_TRUE(node && node->geometry()) << name;
  }
  const image::RgbaImage image = renderUnlit(load);
  // By the mapping used for the four quads below, x = -0.5 and 0.5 fall on pixels 16 and 48: the
  // centres of PerVertex (-0.9 to -0.1) and Constant (0.1 to 0.9).
  const gpu::testing::Rgba perVertex = gpu::testing::pixelAt(image, 16, 32);
  const gpu::testing::Rgba constant = gpu::testing::pixelAt(image, 48, 32);
  // Only the RGB channels are compared, with a byte of slack for rounding, so a per-vertex colour
  // must come out neither lighter nor darker than the constant one.
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(perVertex[c], 188, 1) << "per vertex, channel " << c;
    EXPECT_NEAR(constant[c], 188, 1) << "constant, channel " << c;
  }
}

// One way of authoring displayOpacity on the four-quad mesh; `interpolation` is pasted into the
// usda as the primvar's interpolation token.
struct VaryingOpacityCase {
  const char* label;
  const char* interpolation;
  // The opacities of the four quads' corners, faces or points, as authored.
  const char* opacities;
};

// gtest prints a failing parameter with this, so the label shows instead of a dump of the struct's
// bytes.
void PrintTo(const VaryingOpacityCase& c, std::ostream* out) {
  *out << c.label;
}

class UsdVaryingOpacityTest : public ::testing::TestWithParam<VaryingOpacityCase> {};

// One mesh of four separate quads side by side, a constant half grey, the first two quads
// transparent and the last two opaque: the grey is drawn once, where the opacity is 1.
TEST_P(UsdVaryingOpacityTest, AConstantColourIsDrawnOnceWithTheOpacityOfEachPart) {
  std::string points;
  std::string indices;
  for (int q = 0; q < 4; ++q) {
    // Quad q spans x from -1 + 0.5q to -0.6 + 0.5q: 0.4 wide with 0.1 gaps, so q = 2 runs from 0.0
    // to 0.4.
    const std::string left = std::to_string(-1.0 + 0.5 * q);
    const std::string right = std::to_string(-0.6 + 0.5 * q);
    points += std::string(q == 0 ? "" : ", ") + "(" + left + ", -0.2, -1), (" + right +
              ", -0.2, -1), (" + right + ", 0.2, -1), (" + left + ", 0.2, -1)";
    // Each quad gets four points of its own (indices 4q to 4q + 3), so per-point opacities of
    // neighbouring quads never share a vertex and cannot blend.
    for (int c = 0; c < 4; ++c) {
      indices += (indices.empty() ? "" : ", ") + std::to_string(4 * q + c);
    }
  }
  const orvanel::import::SceneFileLoad load =
      loadText("def Mesh \"Quads\"\n{\n    point3f[] points = [" + points +
               "]\n    int[] faceVertexCounts = [4, 4, 4, 4]\n    int[] faceVertexIndices = [" +
               indices + "]\n    color3f[] primvars:displayColor = [(0.5, 0.5, 0.5)]\n" +
               "    float[] primvars:displayOpacity = [" + GetParam().opacities +
               "] (interpolation = \"" + GetParam().interpolation + "\")\n}\n");
  ASSERT_TRUE(load.warnings.empty());
  auto node = load.scene->rootNode()->childNode("Quads", true);
  ASSERT_TRUE(node && node->geometry());
  const image::RgbaImage image = renderUnlit(load);
  // The quads' centres lie at x = -0.8, -0.3, 0.2 and 0.7: pixels 6, 22, 38 and 54.
  for (const int x : {6, 22}) {
    // Alpha 0 at the centres of the first two quads checks that an opacity of 0 leaves no colour
    // there.
    EXPECT_EQ(gpu::testing::pixelAt(image, x, 32)[3], 0) << "transparent quad at " << x;
  }
  for (const int x : {38, 54}) {
    const gpu::testing::Rgba pixel = gpu::testing::pixelAt(image, x, 32);
    EXPECT_EQ(pixel[3], 255) << "opaque quad at " << x;
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(pixel[c], 188, 1) << "opaque quad at " << x << ", channel " << c;
    }
  }
}

// Per point and per face corner both need 16 values, because every quad owns four points and four
// corners; per face needs one value for each of the four quads.
INSTANTIATE_TEST_SUITE_P(
    Interpolations, UsdVaryingOpacityTest,
    ::testing::Values(VaryingOpacityCase{"per_point", "vertex",
                                         "0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1"},
                      VaryingOpacityCase{"per_face", "uniform", "0, 0, 1, 1"},
                      VaryingOpacityCase{"per_face_corner", "faceVarying",
                                         "0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1"}),
    [](const ::testing::TestParamInfo<VaryingOpacityCase>& info) { return info.param.label; });

// A mesh with an opacity and no colour is drawn in the display colour's fallback, a half grey,
// whether its opacity is constant or varies.
TEST(UsdDisplayColorTest, AnOpacityWithoutAColourIsDrawnHalfGrey) {
  // Each case authors an opacity of 1 but no displayColor, once for each interpolation.
  const struct {
    const char* label;
    const char* opacity;
  } cases[] = {
      {"constant", "float[] primvars:displayOpacity = [1]"},
      {"per face", "float[] primvars:displayOpacity = [1] (interpolation = \"uniform\")"},
      {"per point", "float[] primvars:displayOpacity = [1, 1, 1, 1] (interpolation = \"vertex\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    orvanel::import::SceneFileLoad load =
        loadText(quad("Quad", -0.4, std::string("    ") + c.opacity));
    ASSERT_TRUE(load.warnings.empty());
    auto node = load.scene->rootNode()->childNode("Quad", true);
    ASSERT_TRUE(node && node->geometry());
    const image::RgbaImage image = renderUnlit(load);
    const gpu::testing::Rgba pixel = gpu::testing::pixelAt(image, 32, 32);
    // Full alpha checks that an opacity of 1 stays opaque whatever its interpolation.
    EXPECT_EQ(pixel[3], 255);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(pixel[channel], 188, 1) << "channel " << channel;  // linear 0.5
    }
  }
}

// `usda` is a stage body without the header, which loadText adds; `prim` names the node whose
// colour source is checked.
struct VertexColorCase {
  const char* label;
  std::string usda;
  const char* prim;
};

void PrintTo(const VertexColorCase& c, std::ostream* out) {
  *out << c.label;
}

class UsdVertexColorTest : public ::testing::TestWithParam<VertexColorCase> {};

TEST_P(UsdVertexColorTest, ColourSourcesHoldTheLinearValues) {
  const import::SceneFileLoad load = loadText(GetParam().usda);
  auto node = load.scene->rootNode()->childNode(GetParam().prim, true);
  ASSERT_TRUE(node && node->geometry());
  // The test expects a single colour source holding RGBA, with displayOpacity in the fourth
  // channel.
  const auto colors = node->geometry()->firstSource(sg::GeometrySemantic::color);
  ASSERT_NE(colors, nullptr);
  ASSERT_GT(colors->vectorCount(), 0u);
  for (std::size_t v = 0; v < colors->vectorCount(); ++v) {
    const auto rgba = colors->vector(v);
    // The values must come through unconverted: 0.25 and 0.5 stay linear here, unlike the sRGB
    // material colour checked by UsdShapeOpacityTest.
    EXPECT_FLOAT_EQ(rgba[0], 0.25f) << "vertex " << v;
    EXPECT_FLOAT_EQ(rgba[1], 0.5f) << "vertex " << v;
    EXPECT_FLOAT_EQ(rgba[3], 0.75f) << "vertex " << v;
  }
}

// The first case expands one indexed colour to four vertices through displayColor:indices. The
// second pairs face-corner colours with a constant opacity. The third spreads a constant opacity
// over both points of a Points prim.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsdVertexColorTest,
    ::testing::Values(
        VertexColorCase{"a mesh, per vertex",
                        quad("M", 0, R"(    color3f[] primvars:displayColor = [(0.25, 0.5, 0)] (
        interpolation = "vertex"
    )
    int[] primvars:displayColor:indices = [0, 0, 0, 0]
    float[] primvars:displayOpacity = [0.75, 0.75, 0.75, 0.75] (interpolation = "vertex"))"),
                        "M"},
        VertexColorCase{
            "a mesh, per face corner",
            quad(
                "M", 0,
                R"(    color3f[] primvars:displayColor = [(0.25, 0.5, 0), (0.25, 0.5, 0), (0.25, 0.5, 0), (0.25, 0.5, 0)] (
        interpolation = "faceVarying"
    )
    float[] primvars:displayOpacity = [0.75] (interpolation = "constant"))"),
            "M"},
        VertexColorCase{"points",
                        R"(def Points "P"
{
    point3f[] points = [(0, 0, 0), (1, 0, 0)]
    color3f[] primvars:displayColor = [(0.25, 0.5, 0), (0.25, 0.5, 0)] (interpolation = "vertex")
    float[] primvars:displayOpacity = [0.75]
})",
                        "P"}),
    testing::NamedByLabel());

class UsdShapeOpacityTest : public ::testing::TestWithParam<const char*> {};

// Each implicit shape here has only constant primvars, so the test expects them on the material
// rather than in a vertex source.
TEST_P(UsdShapeOpacityTest, DisplayOpacityMakesTheShapeTranslucent) {
  const std::string type = GetParam();
  const import::SceneFileLoad load = loadText("def " + type + R"( "Shape"
{
    color3f[] primvars:displayColor = [(0.5, 0.25, 0)]
    float[] primvars:displayOpacity = [0.25]
})");
  auto node = load.scene->rootNode()->childNode("Shape", true);
  ASSERT_TRUE(node && node->geometry());
  const sg::Material& material = *node->geometry()->materials().front();
  // The constant opacity becomes the material's transparency field as authored, 0.25.
  EXPECT_DOUBLE_EQ(material.transparency, 0.25);
  const sg::Color* color = material.diffuse.color();
  ASSERT_NE(color, nullptr);
  // Unlike vertex colours, the material's diffuse colour is compared with srgbFromLinear of the
  // authored linear values.
  EXPECT_DOUBLE_EQ(color->red, srgbFromLinear(0.5));
  EXPECT_DOUBLE_EQ(color->green, srgbFromLinear(0.25));
  // Alpha stays 1 because the opacity is carried by transparency, not by the colour.
  EXPECT_DOUBLE_EQ(color->alpha, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, UsdShapeOpacityTest,
                         ::testing::Values("Sphere", "Cube", "Cone", "Cylinder", "Capsule",
                                           "Plane"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace orvanel::import::usd
