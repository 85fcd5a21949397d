// The FBX animation player: stack lookup by identifier, the flattened-node map and applying a
// stack at a time.
#include "import/fbx/fbx_animation_player.h"
#include "import/fbx/fbx_scene_builder.h"
#include "platform/scene/geometry_source.h"
#include "support/fbx_fixture_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace orvanel::import::fbx {
namespace {

using testing::FbxSceneFixture;

class FbxAnimationPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // fixture file; within a process every test reuses this path.
    path_ = std::filesystem::temp_directory_path() /
            ("orvanel-fbx-player-" + std::to_string(::getpid()) + ".fbx");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Writes the fixture as ASCII FBX over path_, then builds the scene and its animation player
  // from it with default options.
  FbxSceneBuildResult load(const FbxSceneFixture& fixture) {
    fixture.writeAscii(path_);
    return FbxSceneBuilder::loadScene(path_, {});
  }

  std::filesystem::path path_;
};

// Takes the x coordinate of the first vertex in the node's first vertex source, which lets the
// test see a translation applied to the flattened mesh.
float firstX(const sg::Node& node) {
  return node.geometry()->firstSource(sg::GeometrySemantic::vertex)->vector(0)[0];
}

// Stack identifiers are "index-name", and the unnamed first stack is known as "Animation 1". An
// identifier whose index and name do not match, such as "0-Idle", finds nothing. A stack without
// layers is found but cannot be played. The curve runs from 0 to 4 over the times 0 to 1, so at
// 0.5 the first vertex moves to x = 2.
TEST_F(FbxAnimationPlayerTest, FindsStacksByIdentifierAndMovesFlattenedMeshes) {
  FbxSceneFixture fixture;
  const auto model = fixture.addTriangleModel("Mover");
  fixture.addTranslationCurve(fixture.addAnimationStack("", 0.0, 1.0), model, 0.0, 4.0);
  fixture.addAnimationStack("Idle", 0.0, 1.0);  // a stack without layers
  const FbxSceneBuildResult result = load(fixture);
  FbxAnimationPlayer& player = *result.animationPlayer();

  EXPECT_EQ(player.animationStackForId("0-Animation 1"), 0u);
  EXPECT_EQ(player.animationStackForId("1-Idle"), 1u);
  EXPECT_FALSE(player.animationStackForId(""));
  EXPECT_FALSE(player.animationStackForId("0-Idle"));
  EXPECT_TRUE(player.canPlayAnimationWithId("0-Animation 1"));
  EXPECT_FALSE(player.canPlayAnimationWithId("1-Idle"));

  sg::Scene& scene = *result.scene();
  const sg::Node& node = *scene.rootNode()->children().at(0);
  const auto materials = node.geometry()->materials();
  EXPECT_FALSE(player.applyAnimationWithId("1-Idle", 0.5, scene));
  EXPECT_FALSE(player.applyAnimationWithId("nothing", 0.5, scene));
  EXPECT_EQ(firstX(node), 0.0f);
  ASSERT_TRUE(player.applyAnimationWithId("0-Animation 1", 0.5, scene));
  EXPECT_EQ(firstX(node), 2.0f);
  EXPECT_EQ(node.geometry()->materials(), materials);  // materials carried over
  EXPECT_EQ(node.name(), "__fbx_1__Mover");
  // Times outside the stack are used as given: the curve holds its last value.
  ASSERT_TRUE(player.applyAnimationWithId("0-Animation 1", 7.0, scene));
  EXPECT_EQ(firstX(node), 4.0f);
}

// With no curve bound to any model, applying the stack reports false.
TEST_F(FbxAnimationPlayerTest, LeavesAuthoredBuildsAlone) {
  FbxSceneFixture fixture;
  fixture.addTriangleModel("Still");
  fixture.addAnimationStack("Take", 0, 1);
  const FbxSceneBuildResult result = load(fixture);
  EXPECT_FALSE(result.animationPlayer()->applyAnimationWithId("0-Take", 0.5, *result.scene()));
}

// Only names of the form "__fbx_<digits>__" followed by any rest, even an empty one, are mapped,
// and children are searched too. That leaves ids 12, 7 and 9; "__fbx_12", "__fbx_x__Door" and
// "fbx_3__Lid" are skipped.
TEST(FbxAnimationPlayerNodeMap, ReadsOnlyFlattenedNodeNames) {
  sg::Scene scene;
  std::vector<std::shared_ptr<sg::Node>> nodes;
  for (const char* name : {"__fbx_12__Door", "__fbx_12", "__fbx_x__Door", "fbx_3__Lid", "__fbx_7__",
                           "__fbx_12__Later"}) {
    nodes.push_back(sg::Node::make(name));
    scene.rootNode()->addChild(nodes.back());
  }
  nodes[4]->addChild(sg::Node::make("__fbx_9__Nested"));
  const auto map = FbxAnimationPlayer::meshNodeMapForScene(scene);
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at(12), nodes[5].get());  // the later node replaces the earlier one
  EXPECT_EQ(map.at(7), nodes[4].get());
  EXPECT_TRUE(map.count(9));
}

}  // namespace
}  // namespace orvanel::import::fbx
