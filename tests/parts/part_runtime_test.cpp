/*
 * Tests buildScenePartRuntime and applyPartVisibility. The builder walks a scene graph and turns
 * nodes with source metadata into part descriptors, node-to-path and path-to-node maps, and a
 * presentation state stripped of paths that no longer exist. applyPartVisibility then sets hidden
 * flags on the scene from that state. The cases cover which nodes count as parts, non-part nodes
 * in between, name fallback, duplicate paths, discarded restored paths, and hidden versus isolated
 * paths.
 */
#include "parts/part_runtime_builder.h"

#include <gtest/gtest.h>

#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"

namespace orvanel {
namespace {

// Makes a part node: optional box geometry plus metadata giving a source ID, a source name and a
// false synthetic flag.
std::shared_ptr<sg::Node> part(const std::string& id, const std::string& name,
                               bool geometry = false) {
  auto node = geometry ? sg::Node::make(sg::makeBox(1, 1, 1, 0)) : sg::Node::make();
  node->setName(name);
  auto metadata = sg::makeNodeMetadata();
  (*metadata)["OrvanelSourceNodeID"] = id;
  (*metadata)["OrvanelSourceNodeName"] = name;
  (*metadata)["OrvanelIsSyntheticPrimitive"] = false;
  node->setOrvanelMetadata(metadata);
  return node;
}

// Builds an expected path from id and name pairs, root first.
ModelNodePath pathOf(std::initializer_list<std::pair<const char*, const char*>> components) {
  std::vector<ModelNodePath::Component> list;
  for (const auto& [id, name] : components) {
    list.emplace_back(ModelNodeSourceID(id), name);
  }
  return ModelNodePath(list);
}

TEST(PartRuntimeTest, PartsBelowNonPartNodesBecomeChildrenOfTheNearestPart) {
  auto root = sg::Node::make();
  auto a = part("fbx:1", "A");
  // M has no metadata, so it is not a part; B under it still becomes a top-level descriptor,
  // because the root is its nearest part ancestor.
  auto m = sg::Node::make("M");
  auto b = part("fbx:2", "B");
  root->addChild(a);
  root->addChild(m);
  m->addChild(b);
  auto p = part("fbx:3", "P");
  // G is geometry without metadata: its box counts toward P's hasGeometry, and part C below it
  // becomes P's child.
  auto g = sg::Node::make(sg::makeBox(1, 1, 1, 0));
  auto c = part("fbx:4", "C");
  a->addChild(p);
  p->addChild(g);
  g->addChild(c);

  ScenePartRuntime runtime = buildScenePartRuntime(*root, PartPresentationState::defaultState());
  ASSERT_EQ(runtime.descriptors.size(), 2u);
  EXPECT_EQ(runtime.descriptors[0].name, "A");
  EXPECT_EQ(runtime.descriptors[1].path, pathOf({{"fbx:2", "B"}}));
  EXPECT_EQ(runtime.pathsByNode.count(m.get()), 0u);  // below the root path: no entry
  const ModelPartDescriptor& pd = runtime.descriptors[0].children.at(0);
  EXPECT_TRUE(pd.hasGeometry);  // through its non-part child G
  ASSERT_EQ(pd.children.size(), 1u);
  EXPECT_EQ(pd.children[0].path, pathOf({{"fbx:1", "A"}, {"fbx:3", "P"}, {"fbx:4", "C"}}));
  EXPECT_EQ(runtime.pathsByNode.at(g.get()), pd.path);
  EXPECT_FALSE(runtime.descriptors[0].hasGeometry);  // geometry of child parts never counts
  EXPECT_TRUE(runtime.descriptors[0].containsGeometry());
  // nodesByPath maps a full path back to the scene node that owns it.
  EXPECT_EQ(runtime.nodesByPath.at(pd.children[0].path), c);
}

TEST(PartRuntimeTest, PartTestAndNames) {
  struct Case {
    const char* label;
    std::function<void(sg::Node&, sg::NodeMetadata&)> setUp;
    bool isPart;
    std::string name;
  };
  // A node is a part only when its source ID is a non-empty string and its synthetic flag is not
  // true or the number 2; a text flag is ignored. The name falls back from empty or missing name
  // metadata to the node name, and then to the source ID.
  const Case cases[] = {
      {"empty identifier", [](sg::Node&, sg::NodeMetadata& m) { m["OrvanelSourceNodeID"] = ""; },
       false, ""},
      {"numeric identifier",
       [](sg::Node&, sg::NodeMetadata& m) { m["OrvanelSourceNodeID"] = std::int64_t{7}; }, false,
       ""},
      {"synthetic true",
       [](sg::Node&, sg::NodeMetadata& m) { m["OrvanelIsSyntheticPrimitive"] = true; }, false, ""},
      {"synthetic number 2",
       [](sg::Node&, sg::NodeMetadata& m) { m["OrvanelIsSyntheticPrimitive"] = std::int64_t{2}; },
       false, ""},
      {"synthetic text",
       [](sg::Node&, sg::NodeMetadata& m) { m["OrvanelIsSyntheticPrimitive"] = std::string("x"); },
       true, "Door"},
      {"empty name metadata",
       [](sg::Node&, sg::NodeMetadata& m) { m["OrvanelSourceNodeName"] = std::string(""); }, true,
       "Door"},
      {"no name at all",
       [](sg::Node& n, sg::NodeMetadata& m) {
         m.erase("OrvanelSourceNodeName");
         n.setName(std::nullopt);
       },
       true, "fbx:9"},
  };
  for (const auto& c : cases) {
    auto root = sg::Node::make();
    auto node = part("fbx:9", "Door");
    (*node->orvanelMetadata()).erase("OrvanelSourceNodeName");
    c.setUp(*node, *node->orvanelMetadata());
    root->addChild(node);
    ScenePartRuntime runtime = buildScenePartRuntime(*root, PartPresentationState::defaultState());
    ASSERT_EQ(runtime.descriptors.size(), c.isPart ? 1u : 0u) << c.label;
    if (c.isPart) {
      EXPECT_EQ(runtime.descriptors[0].name, c.name) << c.label;
    }
  }
}

TEST(PartRuntimeTest, EqualSiblingPathsKeepBothDescriptorsAndTheLaterNode) {
  auto root = sg::Node::make();
  // Same ID and name give equal paths: both siblings get descriptors, but the path map keeps only
  // the later node.
  auto first = part("fbx:1", "Twin");
  auto second = part("fbx:1", "Twin");
  root->addChild(first);
  root->addChild(second);
  ScenePartRuntime runtime = buildScenePartRuntime(*root, PartPresentationState::defaultState());
  EXPECT_EQ(runtime.descriptors.size(), 2u);
  EXPECT_EQ(runtime.nodesByPath.size(), 1u);
  EXPECT_EQ(runtime.nodesByPath.begin()->second, second);
}

class PartPresentationTest : public ::testing::Test {
 protected:
  // Tree: the root holds A and E, A holds B and D, and B holds C.
  void SetUp() override {
    root_->addChild(a_);
    a_->addChild(b_);
    b_->addChild(c_);
    a_->addChild(d_);
    root_->addChild(e_);
  }
  ScenePartRuntime build(const PartPresentationState& state) {
    return buildScenePartRuntime(*root_, state);
  }
  std::shared_ptr<sg::Node> root_ = sg::Node::make();
  std::shared_ptr<sg::Node> a_ = part("fbx:1", "A"), b_ = part("fbx:2", "B"),
                            c_ = part("fbx:3", "C"), d_ = part("fbx:4", "D"),
                            e_ = part("fbx:5", "E");
  ModelNodePath pa_ = pathOf({{"fbx:1", "A"}});
  ModelNodePath pab_ = pathOf({{"fbx:1", "A"}, {"fbx:2", "B"}});
  ModelNodePath pe_ = pathOf({{"fbx:5", "E"}});
  // A path that matches no node, used to check that stale paths are discarded.
  ModelNodePath missing_ = pathOf({{"fbx:99", "Gone"}});
};

TEST_F(PartPresentationTest, SanitisingKeepsExistingPathsAndCountsTheRest) {
  PartPresentationState restored;
  restored.selectedPartPath = pab_;
  // The isolated path and one hidden path match no node and are dropped, and the existing hidden
  // paths keep their given order. The other fields pass through, and discardedPartStateCount
  // reports the two dropped values.
  restored.isolatedPartPath = missing_;
  restored.hiddenPartPaths = {pe_, missing_, pa_};
  restored.showsDiagnosticColors = true;
  restored.articulationAngleDegrees = 12;
  ScenePartRuntime runtime = build(restored);
  EXPECT_EQ(runtime.presentation.selectedPartPath, pab_);
  EXPECT_FALSE(runtime.presentation.isolatedPartPath);
  EXPECT_EQ(runtime.presentation.hiddenPartPaths, (std::vector<ModelNodePath>{pe_, pa_}));
  EXPECT_TRUE(runtime.presentation.showsDiagnosticColors);
  EXPECT_EQ(runtime.presentation.articulationAngleDegrees, 12);
  EXPECT_EQ(discardedPartStateCount(restored, runtime.presentation), 2);
  EXPECT_EQ(discardedPartStateCount(PartPresentationState::defaultState(),
                                    PartPresentationState::defaultState()),
            0);
}

TEST_F(PartPresentationTest, VisibilityFromHiddenIsolatedAndAuthoredPaths) {
  struct Case {
    const char* label;
    std::vector<ModelNodePath> hidden;
    std::optional<ModelNodePath> isolated;
    bool authoredHiddenE;
    // Expected hidden flags of A, B, C, D, E.
    std::array<bool, 5> expected;
  };
  // Hiding a path hides its subtree. Isolating A/B hides D and E but keeps ancestor A and
  // descendant C visible, and a hidden flag already set on E survives an empty state.
  const Case cases[] = {
      {"hidden A", {pa_}, std::nullopt, false, {true, true, true, true, false}},
      {"hidden A/B", {pab_}, std::nullopt, false, {false, true, true, false, false}},
      {"isolated A/B", {}, pab_, false, {false, false, false, true, true}},
      {"authored", {}, std::nullopt, true, {false, false, false, false, true}},
  };
  for (const auto& c : cases) {
    // Flags are reset per case because applyPartVisibility changes the shared nodes; E's flag
    // comes from the case to stand for a hidden flag authored in the scene.
    for (const auto& node : {a_, b_, c_, d_}) {
      node->setHidden(false);
    }
    e_->setHidden(c.authoredHiddenE);
    PartPresentationState state;
    state.hiddenPartPaths = c.hidden;
    state.isolatedPartPath = c.isolated;
    ScenePartRuntime runtime = build(state);
    applyPartVisibility(runtime);
    std::array<bool, 5> actual{a_->isHidden(), b_->isHidden(), c_->isHidden(), d_->isHidden(),
                               e_->isHidden()};
    EXPECT_EQ(actual, c.expected) << c.label;
  }
}

}  // namespace
}  // namespace orvanel
