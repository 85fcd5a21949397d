/*
 * Checks that USD transform ops and visibility rules reach the scene graph. Each TransformCase
 * body is spliced into a stage as prim P under a Parent translated by (10, 0, 0). The
 * parameterised test loads that stage, maps the case's probe point through P's world transform and
 * compares each axis. A second test checks which prims become hidden nodes and which make no node
 * at all.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "import/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

// Loads USDA text written to a file of a fresh folder.
std::shared_ptr<sg::Scene> loadText(const std::string& text) {
  testing::TemporaryTestDirectory folder;
  // The empty braces take the default load options, and only the scene is kept; any warnings the
  // load reports are dropped here.
  return loadUsdScene(folder.writeFile("model.usda", text), {}).scene;
}

// One row of the parameterised suite; the name generator after the cases turns each label into a
// test name, so labels must be unique and use only letters, digits and underscores.
struct TransformCase {
  const char* label;
  const char* attributes;  // the body of the prim "P" under a parent translated by (10, 0, 0)
  glm::dvec3 probe;        // a point in P's space
  glm::dvec3 expected;     // where it lies in the world (the parent adds 10 to x)
};

// Lets gtest print a failing case by its label rather than as the raw bytes of the struct.
void PrintTo(const TransformCase& c, std::ostream* out) {
  *out << c.label;
}

class UsdTransformConversionTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(UsdTransformConversionTest, PlacesThePrimAsItsXformOpsSay) {
  const TransformCase& c = GetParam();
  // The stage's startTimeCode of 10 matters only to the time-sampled cases, and Parent's
  // translation is why every expected x carries an extra 10, except in the reset case.
  auto scene = loadText(std::string("#usda 1.0\n(\n    startTimeCode = 10\n)\n") +
                        "def Xform \"Parent\"\n{\n    double3 xformOp:translate = (10, 0, 0)\n"
                        "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n"
                        "    def Xform \"P\"\n    {\n" +
                        c.attributes + "\n    }\n}\n");
  // P sits under Parent, so it is looked up by name from the root with the second argument true,
  // as every nested lookup in these tests does.
  auto node = scene->rootNode()->childNode("P", true);
  ASSERT_NE(node, nullptr);
  // The probe gets w = 1 so that translations apply; e.g. translate (1, 2, 3) maps the origin to
  // (1, 2, 3), and the parent's 10 makes it (11, 2, 3).
  const glm::dvec3 world = glm::dvec3(node->worldTransform() * glm::dvec4(c.probe, 1.0));
  for (int axis = 0; axis < 3; ++axis) {
    // The tolerance absorbs rounding from the float angles and the quaternion components.
    EXPECT_NEAR(world[axis], c.expected[axis], 1e-9) << "axis " << axis;
  }
}

// Traces: in "order" the op listed last acts on the point first, (1, 0, 0) → scale (2, 0, 0) →
// translate (3, 0, 0) → parent (13, 0, 0). In "pivot", (2, 0, 0) less the pivot is (1, 0, 0),
// which turns to (0, 1, 0); the pivot brings it back to (1, 1, 0) and the parent to (11, 1, 0). In
// "transform", the last matrix row adds (5, 6, 7), so (1, 1, 1) goes to (16, 7, 8). In "reset",
// the parent's translation is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsdTransformConversionTest,
    ::testing::Values(
        TransformCase{"translate",
                      "double3 xformOp:translate = (1, 2, 3)\n"
                      "uniform token[] xformOpOrder = [\"xformOp:translate\"]",
                      {0, 0, 0},
                      {11, 2, 3}},
        TransformCase{"scale",
                      "float3 xformOp:scale = (2, 3, 4)\n"
                      "uniform token[] xformOpOrder = [\"xformOp:scale\"]",
                      {1, 1, 1},
                      {12, 3, 4}},
        TransformCase{"rotateX",
                      "float xformOp:rotateX = 90\n"
                      "uniform token[] xformOpOrder = [\"xformOp:rotateX\"]",
                      {0, 1, 0},
                      {10, 0, 1}},
        TransformCase{"rotateY",
                      "double xformOp:rotateY = 90\n"
                      "uniform token[] xformOpOrder = [\"xformOp:rotateY\"]",
                      {0, 0, 1},
                      {11, 0, 0}},
        TransformCase{"rotateZ",
                      "float xformOp:rotateZ = 90\n"
                      "uniform token[] xformOpOrder = [\"xformOp:rotateZ\"]",
                      {1, 0, 0},
                      {10, 1, 0}},
        // X first, then Z: (1, 2, 0) → (1, 0, 2) → (0, 1, 2).
        TransformCase{"rotateXYZ",
                      "float3 xformOp:rotateXYZ = (90, 0, 90)\n"
                      "uniform token[] xformOpOrder = [\"xformOp:rotateXYZ\"]",
                      {1, 2, 0},
                      {10, 1, 2}},
        // Z first, then X: (1, 2, 0) → (−2, 1, 0) → (−2, 0, 1).
        TransformCase{"rotateZYX",
                      "float3 xformOp:rotateZYX = (90, 0, 90)\n"
                      "uniform token[] xformOpOrder = [\"xformOp:rotateZYX\"]",
                      {1, 2, 0},
                      {8, 0, 1}},
        TransformCase{"orient",
                      "quatf xformOp:orient = (0.70710677, 0, 0, 0.70710677)\n"
                      "uniform token[] xformOpOrder = [\"xformOp:orient\"]",
                      {1, 0, 0},
                      {10, 1, 0}},
        TransformCase{"transform",
                      "matrix4d xformOp:transform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), "
                      "(5, 6, 7, 1))\n"
                      "uniform token[] xformOpOrder = [\"xformOp:transform\"]",
                      {1, 1, 1},
                      {16, 7, 8}},
        // Scale first, then translate.
        TransformCase{"order",
                      "double3 xformOp:translate = (1, 0, 0)\nfloat3 xformOp:scale = (2, 2, 2)\n"
                      "uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:scale\"]",
                      {1, 0, 0},
                      {13, 0, 0}},
        // A quarter turn about the pivot (1, 0, 0).
        TransformCase{"pivot",
                      "float3 xformOp:translate:pivot = (1, 0, 0)\nfloat xformOp:rotateZ = 90\n"
                      "uniform token[] xformOpOrder = [\"xformOp:translate:pivot\", "
                      "\"xformOp:rotateZ\", \"!invert!xformOp:translate:pivot\"]",
                      {2, 0, 0},
                      {11, 1, 0}},
        TransformCase{
            "reset",
            "double3 xformOp:translate = (1, 0, 0)\n"
            "uniform token[] xformOpOrder = [\"!resetXformStack!\", \"xformOp:translate\"]",
            {0, 0, 0},
            {1, 0, 0}},
        // Without a default, the sample at the stage's start time code (10).
        TransformCase{"sampled",
                      "double3 xformOp:translate.timeSamples = {0: (1, 0, 0), 10: (5, 0, 0)}\n"
                      "uniform token[] xformOpOrder = [\"xformOp:translate\"]",
                      {0, 0, 0},
                      {15, 0, 0}},
        TransformCase{"default_over_samples",
                      "double3 xformOp:translate = (2, 0, 0)\n"
                      "double3 xformOp:translate.timeSamples = {10: (5, 0, 0)}\n"
                      "uniform token[] xformOpOrder = [\"xformOp:translate\"]",
                      {0, 0, 0},
                      {12, 0, 0}}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return info.param.label; });

// Prims that are drawn, prims kept as hidden nodes, and prims that make no node are checked in
// three groups.
TEST(UsdVisibilityConversionTest, InvisibleGuideAndProxyPrimsAreHidden) {
  auto scene = loadText(R"(#usda 1.0
def Xform "World"
{
    def Cube "Shown" {}
    def Cube "Render" { uniform token purpose = "render" }
    def Cube "Invisible" { token visibility = "invisible" }
    def Cube "Guide" { uniform token purpose = "guide" }
    def Cube "Proxy" { uniform token purpose = "proxy" }
    over Cube "OverOnly" {}
    class Cube "Abstract" {}
    def Cube "Inactive" ( active = false ) {}
}
)");
  // No purpose at all and purpose "render" both leave the node visible.
  for (const char* name : {"Shown", "Render"}) {
    ASSERT_NE(scene->rootNode()->childNode(name, true), nullptr) << name;
    EXPECT_FALSE(scene->rootNode()->childNode(name, true)->isHidden()) << name;
  }
  // These still get nodes, which the ASSERT checks before isHidden is read, so a missing node
  // fails cleanly instead of dereferencing null.
  for (const char* name : {"Invisible", "Guide", "Proxy"}) {
    ASSERT_NE(scene->rootNode()->childNode(name, true), nullptr) << name;
    EXPECT_TRUE(scene->rootNode()->childNode(name, true)->isHidden()) << name;
  }
  // An over with no def, a class and an inactive prim yield no node at all, not even a hidden one.
  for (const char* name : {"OverOnly", "Abstract", "Inactive"}) {
    EXPECT_EQ(scene->rootNode()->childNode(name, true), nullptr) << name;
  }
}

}  // namespace
}  // namespace orvanel::import::usd
