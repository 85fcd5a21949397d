// Which material each prim is drawn with: direct and collection-based bindings on it and its
// ancestors, with UsdShade's rules of strength.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "import/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "support/case_name.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

// Each field is usda text pasted into the matching prim; an empty string adds nothing.
struct BindingCase {
  const char* label;
  // Properties authored on /World, /World/Group and /World/Group/Inner.
  const char* world;
  const char* group;
  const char* inner;
  // The material names Inner, /World/Group/Other and /World/Outer are drawn with ("" for none).
  std::array<const char*, 3> expected;
};

void PrintTo(const BindingCase& c, std::ostream* out) {
  *out << c.label;
}

// The strings go inside World, Group and Inner in that order. Looks holds two empty materials, Red
// and Green. Other and Outer never get properties of their own, so whatever they are drawn with
// comes from bindings on their ancestors.
std::string stageWith(const BindingCase& c) {
  return std::string(R"(#usda 1.0
def Scope "Looks"
{
    def Material "Red" {}
    def Material "Green" {}
}
def Xform "World"
{
)") + c.world +
         R"(
    def Xform "Group"
    {
)" + c.group +
         R"(
        def Cube "Inner"
        {
)" + c.inner +
         R"(
        }
        def Cube "Other" {}
    }
    def Cube "Outer" {}
}
)";
}

// A missing node or node without geometry gives "(no geometry)", which matches no expected name,
// not even the "" that means unbound. A first material without a name gives "".
std::string materialOf(const sg::Scene& scene, const char* name) {
  auto node = scene.rootNode()->childNode(name, true);
  if (node == nullptr || node->geometry() == nullptr) {
    return "(no geometry)";
  }
  return node->geometry()->materials().front()->name.value_or("");
}

class UsdMaterialBindingTest : public ::testing::TestWithParam<BindingCase> {};

TEST_P(UsdMaterialBindingTest, ThePrimsAreDrawnWithTheMaterialsBoundToThem) {
  const BindingCase& c = GetParam();
  testing::TemporaryTestDirectory folder;
  const import::SceneFileLoad load = loadUsdScene(folder.writeFile("model.usda", stageWith(c)), {});
  // gtest evaluates the streamed message only when the expectation fails, that is when a warning
  // exists, so front() is never called on an empty list.
  EXPECT_TRUE(load.warnings.empty()) << load.warnings.front().message;
  // Same order as BindingCase::expected.
  const char* prims[] = {"Inner", "Other", "Outer"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(materialOf(*load.scene, prims[i]), c.expected[i]) << prims[i];
  }
}

// The third case lists the material before the collection, and the expected results show the
// loader still tells the two targets apart. With explicitOnly, Group is listed but its cubes are
// not, so only Outer gets Red. The mutually including collections must end in the union, Outer
// alone. In the last case the binding points at a cube, so the direct Green binding applies
// instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsdMaterialBindingTest,
    ::testing::Values(
        BindingCase{"a collection binding holds what its collection includes and below",
                    "    rel collection:shiny:includes = </World/Group>\n"
                    "    rel material:binding:collection:shiny = [</World.collection:shiny>, "
                    "</Looks/Red>]",
                    "",
                    "",
                    {"Red", "Red", ""}},
        BindingCase{"explicitOnly holds the listed prims alone",
                    "    rel collection:shiny:includes = [</World/Group>, </World/Outer>]\n"
                    "    uniform token collection:shiny:expansionRule = \"explicitOnly\"\n"
                    "    rel material:binding:collection:shiny = [</World.collection:shiny>, "
                    "</Looks/Red>]",
                    "",
                    "",
                    {"", "", "Red"}},
        BindingCase{"the nearest include or exclude above a prim decides",
                    "    rel collection:shiny:includes = [</World>, </World/Group/Inner>]\n"
                    "    rel collection:shiny:excludes = </World/Group>\n"
                    "    rel material:binding:collection:shiny = [</Looks/Red>, "
                    "</World.collection:shiny>]",
                    "",
                    "",
                    {"Red", "", "Red"}},
        BindingCase{"includeRoot holds every prim",
                    "    uniform bool collection:shiny:includeRoot = 1\n"
                    "    rel material:binding:collection:shiny = [</World.collection:shiny>, "
                    "</Looks/Red>]",
                    "",
                    "",
                    {"Red", "Red", "Red"}},
        BindingCase{"a collection included by another holds its own members",
                    "    rel collection:shiny:includes = </World.collection:inner>\n"
                    "    rel collection:inner:includes = </World/Group/Inner>\n"
                    "    rel material:binding:collection:shiny = [</World.collection:shiny>, "
                    "</Looks/Red>]",
                    "",
                    "",
                    {"Red", "", ""}},
        BindingCase{"collections that include each other hold what either lists",
                    "    rel collection:shiny:includes = </World.collection:inner>\n"
                    "    rel collection:inner:includes = [</World/Outer>, "
                    "</World.collection:shiny>]\n"
                    "    rel material:binding:collection:shiny = [</World.collection:shiny>, "
                    "</Looks/Red>]",
                    "",
                    "",
                    {"", "", "Red"}},
        BindingCase{"a collection binding is stronger than the direct one on the same prim",
                    "    rel collection:shiny:includes = </World/Group>\n"
                    "    rel material:binding = </Looks/Green>\n"
                    "    rel material:binding:collection:shiny = [</World.collection:shiny>, "
                    "</Looks/Red>]",
                    "",
                    "",
                    {"Red", "Red", "Green"}},
        BindingCase{"a binding nearer the prim is stronger than an ancestor's",
                    "    rel collection:shiny:includes = </World>\n"
                    "    rel material:binding:collection:shiny = [</World.collection:shiny>, "
                    "</Looks/Red>]",
                    "",
                    "            rel material:binding = </Looks/Green>",
                    {"Green", "Red", "Red"}},
        BindingCase{"strongerThanDescendants on an ancestor's collection binding wins",
                    "    rel collection:shiny:includes = </World>\n"
                    "    rel material:binding:collection:shiny = [</World.collection:shiny>, "
                    "</Looks/Red>] (\n        bindMaterialAs = \"strongerThanDescendants\"\n    )",
                    "",
                    "            rel material:binding = </Looks/Green>",
                    {"Red", "Red", "Red"}},
        BindingCase{"strongerThanDescendants on an ancestor's direct binding wins",
                    "    rel material:binding = </Looks/Red> (\n        bindMaterialAs = "
                    "\"strongerThanDescendants\"\n    )",
                    "        rel material:binding = </Looks/Green>",
                    "",
                    {"Red", "Red", "Red"}},
        BindingCase{"a preview binding anywhere above wins over an all-purpose one",
                    "    rel material:binding:preview = </Looks/Red>",
                    "",
                    "            rel material:binding = </Looks/Green>",
                    {"Red", "Red", "Red"}},
        BindingCase{"a collection binding for the preview purpose",
                    "    rel collection:shiny:includes = </World/Outer>\n"
                    "    rel material:binding:collection:preview:shiny = "
                    "[</World.collection:shiny>, </Looks/Red>]\n"
                    "    rel material:binding = </Looks/Green>",
                    "",
                    "",
                    {"Green", "Green", "Red"}},
        BindingCase{"a binding to a prim that is no material is left out",
                    "    rel collection:shiny:includes = </World>\n"
                    "    rel material:binding:collection:shiny = [</World.collection:shiny>, "
                    "</World/Outer>]\n"
                    "    rel material:binding = </Looks/Green>",
                    "",
                    "",
                    {"Green", "Green", "Green"}}),
    testing::NamedByLabel());

// A collection defined by a membership expression must produce exactly one warning, with the
// unsupported-material code and naming both the feature and the collection's path.
TEST(UsdMaterialBindingWarningTest, CollectionsOfMembershipExpressionsAreLeftOutWithAWarning) {
  testing::TemporaryTestDirectory folder;
  // `expected` stays empty because this test compares each prim with "Green" directly.
  const BindingCase expression{
      "",
      "    uniform pathExpression collection:shiny:membershipExpression = \"/World//\"\n"
      "    rel material:binding:collection:shiny = [</World.collection:shiny>, </Looks/Red>]\n"
      "    rel material:binding = </Looks/Green>",
      "",
      "",
      {}};
  const import::SceneFileLoad load =
      loadUsdScene(folder.writeFile("model.usda", stageWith(expression)), {});
  ASSERT_EQ(load.warnings.size(), 1u);
  EXPECT_EQ(load.warnings[0].code, "usd.material-unsupported");
  EXPECT_NE(load.warnings[0].message.find("membership expression"), std::string::npos);
  EXPECT_NE(load.warnings[0].message.find("/World.collection:shiny"), std::string::npos);
  for (const char* prim : {"Inner", "Other", "Outer"}) {
    // With the collection binding dropped, World's direct Green binding reaches all three cubes.
    EXPECT_EQ(materialOf(*load.scene, prim), "Green") << prim;
  }
}

}  // namespace
}  // namespace orvanel::import::usd
