#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "import/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

// Two prototypes under the instancer (one with its own transform and a child), four instances:
// one turned and scaled, one invisible, one naming a prototype that does not exist.
constexpr const char* kInstancer = R"(#usda 1.0
def PointInstancer "Trees"
{
    rel prototypes = [</Trees/Prototypes/Pine>, </Trees/Prototypes/Box>]
    int[] protoIndices = [0, 1, 0, 5]
    point3f[] positions = [(1, 0, 0), (0, 2, 0), (0, 0, 3), (9, 9, 9)]
    quath[] orientations = [(1, 0, 0, 0), (0.70710677, 0, 0, 0.70710677), (1, 0, 0, 0), (1, 0, 0, 0)]
    float3[] scales = [(1, 1, 1), (2, 2, 2), (1, 1, 1), (1, 1, 1)]
    int64[] invisibleIds = [2]
    def Scope "Prototypes"
    {
        def Xform "Pine"
        {
            double3 xformOp:translate = (0, 1, 0)
            uniform token[] xformOpOrder = ["xformOp:translate"]
            def Cube "Cone" {}
        }
        def Cube "Box" {}
    }
}
)";

glm::dvec3 worldPoint(const sg::Node& node, glm::dvec3 local) {
  return glm::dvec3(node.worldTransform() * glm::dvec4(local, 1.0));
}

TEST(UsdPointInstancerTest, EachInstanceIsANodeSharingItsPrototypesGeometry) {
  testing::TemporaryTestDirectory folder;
  orvanel::import::SceneFileLoad load =
      loadUsdScene(folder.writeFile("model.usda", kInstancer), {});
  auto trees = load.scene->rootNode()->childNode("Trees", false);
  ASSERT_NE(trees, nullptr);
  auto first = trees->childNode("instance_0", false);
  auto turned = trees->childNode("instance_1", false);
  auto invisible = trees->childNode("instance_2", false);
  ASSERT_TRUE(first && turned && invisible);
  EXPECT_EQ(trees->childNode("instance_3", false), nullptr);  // no such prototype

  auto cone = first->childNode("Cone", true);
  ASSERT_NE(cone, nullptr);
  ASSERT_NE(cone->geometry(), nullptr);
  EXPECT_EQ(worldPoint(*cone, glm::dvec3(0.0)), glm::dvec3(1, 1, 0));  // prototype's own move
  EXPECT_EQ(invisible->childNode("Cone", true)->geometry(), cone->geometry());
  EXPECT_FALSE(first->isHidden());
  EXPECT_TRUE(invisible->isHidden());

  auto box = turned->childNode("Box", false);
  ASSERT_NE(box, nullptr);
  // Scaled by 2, turned a quarter about +Z, then moved to (0, 2, 0): +X ends up along +Y.
  const glm::dvec3 tip = worldPoint(*box, glm::dvec3(1, 0, 0));
  EXPECT_NEAR(tip.x, 0.0, 1e-3);
  EXPECT_NEAR(tip.y, 4.0, 1e-3);
  EXPECT_NEAR(tip.z, 0.0, 1e-3);

  // The prototypes themselves are drawn only through their instances.
  auto prototypes = trees->childNode("Prototypes", false);
  ASSERT_NE(prototypes, nullptr);
  EXPECT_TRUE(prototypes->children().empty());
}

TEST(UsdPointInstancerTest, AnInstancerThatIsItsOwnPrototypeEnds) {
  testing::TemporaryTestDirectory folder;
  orvanel::import::SceneFileLoad load = loadUsdScene(folder.writeFile("model.usda", R"(#usda 1.0
def Xform "Outer"
{
    def PointInstancer "Loop"
    {
        rel prototypes = [</Outer>, </Outer/Loop>]
        int[] protoIndices = [0, 1]
        point3f[] positions = [(0, 0, 0), (1, 0, 0)]
        def Cube "Box" {}
    }
}
)"),
                                                     {});
  auto loop = load.scene->rootNode()->childNode("Loop", true);
  ASSERT_NE(loop, nullptr);
  EXPECT_NE(loop->childNode("Box", false), nullptr);
  EXPECT_EQ(loop->childNode("Outer", true), nullptr);
}

// A prototype takes the purpose of its ancestors in the stage, as any prim does: under a scope of
// the guide or proxy purpose its instances are not drawn; under render, or none, they are.
TEST(UsdPointInstancerTest, PrototypesTakeThePurposeOfTheirAncestors) {
  const struct {
    const char* purpose;  // of the prototypes' scope; "" for none
    bool drawn;
  } cases[] = {{"", true}, {"render", true}, {"guide", false}, {"proxy", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.purpose);
    const std::string purpose =
        *c.purpose != 0 ? std::string("        uniform token purpose = \"") + c.purpose + "\"\n"
                        : std::string();
    testing::TemporaryTestDirectory folder;
    orvanel::import::SceneFileLoad load = loadUsdScene(folder.writeFile("model.usda", R"(#usda 1.0
def PointInstancer "Trees"
{
    rel prototypes = [</Trees/Prototypes/Box>]
    int[] protoIndices = [0]
    point3f[] positions = [(0, 0, 0)]
    def Scope "Prototypes"
    {
)" + purpose + R"(        def Cube "Box" {}
    }
}
)"),
                                                       {});
    auto box = load.scene->rootNode()->childNode("instance_0", true);
    ASSERT_NE(box, nullptr);
    box = box->childNode("Box", true);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->geometry(), nullptr);
    EXPECT_EQ(!box->isHiddenInHierarchy(), c.drawn);
  }
}

TEST(UsdPointInstancerTest, InactiveIdsComposedOverLayersLeaveInstancesOut) {
  testing::TemporaryTestDirectory folder;
  folder.writeFile("base.usda", R"(#usda 1.0
def PointInstancer "Dots" (
    inactiveIds = [0, 1]
)
{
    rel prototypes = [</Dots/Box>]
    int[] protoIndices = [0, 0, 0, 0]
    point3f[] positions = [(0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0)]
    int64[] ids = [7, 0, 1, 2]
    def Cube "Box" {}
}
)");
  orvanel::import::SceneFileLoad load = loadUsdScene(folder.writeFile("model.usda", R"(#usda 1.0
(
    subLayers = [@base.usda@]
)
over "Dots" (
    delete inactiveIds = [1]
    append inactiveIds = [2]
)
{
}
)"),
                                                     {});
  auto dots = load.scene->rootNode()->childNode("Dots", false);
  ASSERT_NE(dots, nullptr);
  // Ids 0 and 2 are inactive: the second and fourth instances.
  std::vector<std::string> names;
  for (const auto& child : dots->children()) {
    names.push_back(child->name().value_or(""));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"instance_0", "instance_2"}));
}

}  // namespace
}  // namespace orvanel::import::usd
