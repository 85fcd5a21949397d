#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "platform/scene/scene.h"

namespace orvanel::sg {
namespace {

// root ─┬─ a ─┬─ a1
//       │     └─ a2 ── a21
//       └─ b
struct SmallTree {
  std::shared_ptr<Node> root = Node::make("root");
  std::shared_ptr<Node> a = Node::make("a");
  std::shared_ptr<Node> a1 = Node::make("a1");
  std::shared_ptr<Node> a2 = Node::make("a2");
  std::shared_ptr<Node> a21 = Node::make("a21");
  std::shared_ptr<Node> b = Node::make("b");

  SmallTree() {
    root->addChild(a);
    root->addChild(b);
    a->addChild(a1);
    a->addChild(a2);
    a2->addChild(a21);
  }
};

std::vector<std::string> visitedNames(Node& start, bool includeSelf, const std::string& stopAt) {
  std::vector<std::string> names;
  const auto visit = [&](Node& node, bool& stop) {
    names.push_back(node.name().value_or("?"));
    stop = node.hasName(stopAt);
  };
  if (includeSelf) {
    start.enumerateHierarchy(visit);
  } else {
    start.enumerateChildNodes(visit);
  }
  return names;
}

TEST(NodeTreeTest, NamesDistinguishAbsentFromEmpty) {
  auto unnamed = Node::make();
  auto empty = Node::make("");
  EXPECT_FALSE(unnamed->name().has_value());
  ASSERT_TRUE(empty->name().has_value());
  EXPECT_EQ(*empty->name(), "");
  EXPECT_TRUE(empty->hasName(""));
  EXPECT_FALSE(unnamed->hasName(""));
}

TEST(NodeTreeTest, WalkIsDepthFirstPreOrderAndStopsEarly) {
  SmallTree t;
  using Names = std::vector<std::string>;
  EXPECT_EQ(visitedNames(*t.root, false, ""), (Names{"a", "a1", "a2", "a21", "b"}));
  EXPECT_EQ(visitedNames(*t.root, true, ""), (Names{"root", "a", "a1", "a2", "a21", "b"}));
  EXPECT_EQ(visitedNames(*t.root, false, "a2"), (Names{"a", "a1", "a2"}));
  EXPECT_EQ(visitedNames(*t.root, true, "root"), (Names{"root"}));
}

TEST(NodeTreeTest, WalkSurvivesRemovingVisitedNodes) {
  SmallTree t;
  std::weak_ptr<Node> a2 = t.a2;
  t.a2.reset();
  t.a21.reset();
  std::vector<std::string> names;
  t.root->enumerateChildNodes([&](Node& node, bool&) {
    names.push_back(*node.name());
    if (node.hasName("a2")) {
      node.removeFromParent();  // the tree held the only reference
    }
  });
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a1", "a2", "a21", "b"}));
  EXPECT_TRUE(a2.expired());
  EXPECT_EQ(t.a->children().size(), 1u);
}

TEST(NodeTreeTest, LookupsByNameAndTest) {
  SmallTree t;
  EXPECT_EQ(t.root->childNode("a", false), t.a);
  EXPECT_EQ(t.root->childNode("a21", false), nullptr);
  EXPECT_EQ(t.root->childNode("a21", true), t.a21);
  EXPECT_EQ(t.root->childNode("root", true), nullptr);  // the node itself is not searched
  const auto all = t.root->childNodes([](const Node&) { return true; });
  EXPECT_EQ(all.size(), 5u);
  EXPECT_EQ(all[3], t.a21);
}

TEST(NodeTreeTest, ChildrenKeepOrderAndCyclesAreRefused) {
  SmallTree t;
  EXPECT_FALSE(t.a21->addChild(t.root));
  EXPECT_FALSE(t.a->addChild(t.a));
  EXPECT_EQ(t.root->parent(), nullptr);
  EXPECT_TRUE(t.root->insertChild(t.a21, 1));
  ASSERT_EQ(t.root->children().size(), 3u);
  EXPECT_EQ(t.root->children()[1], t.a21);
  EXPECT_TRUE(t.a2->children().empty());
  EXPECT_EQ(t.a21->parentNode(), t.root);
  // Adding a child again moves it to the end.
  t.root->addChild(t.a);
  EXPECT_EQ(t.root->children().back(), t.a);
  EXPECT_EQ(t.root->children().size(), 3u);
  EXPECT_TRUE(t.a1->isDescendantOf(*t.root));
  EXPECT_FALSE(t.root->isDescendantOf(*t.a1));
}

TEST(NodeTreeTest, DestroyingAParentDetachesChildrenStillHeldElsewhere) {
  auto child = Node::make("child");
  {
    auto parent = Node::make();
    parent->addChild(child);
  }
  EXPECT_EQ(child->parent(), nullptr);
}

TEST(NodeTreeTest, HiddenInHierarchyLooksAtEveryAncestor) {
  SmallTree t;
  EXPECT_FALSE(t.a21->isHiddenInHierarchy());
  t.a->setHidden(true);
  EXPECT_TRUE(t.a21->isHiddenInHierarchy());
  EXPECT_FALSE(t.a21->isHidden());
  EXPECT_FALSE(t.b->isHiddenInHierarchy());
}

TEST(NodeTreeTest, CloneCopiesTheTreeAndSharesContent) {
  SmallTree t;
  auto geometry = makeBox(1, 1, 1, 0);
  t.a2->setGeometry(geometry);
  t.a2->setLight(Light::make(LightType::directional));
  t.a2->setCamera(Camera::make());
  t.a2->setPosition({1, 2, 3});
  t.a2->setHidden(true);
  t.a2->setRenderingOrder(100000);
  t.a2->setCategoryBitMask(0x40000000);
  t.a2->setCastsShadow(false);
  t.a2->setConstraints({NodeConstraint::billboard});
  t.a2->addAnimation("walk", 2.5);
  auto metadata = makeNodeMetadata();
  (*metadata)["OrvanelSourceNodeID"] = std::string("fbx:7");
  t.a2->setOrvanelMetadata(metadata);
  t.root->setPosition({0, 1, 0});

  auto copy = t.root->clone();
  EXPECT_EQ(copy->parent(), nullptr);
  EXPECT_EQ(copy->worldPosition(), glm::dvec3(0, 1, 0));
  auto copyA2 = copy->childNode("a2", true);
  ASSERT_NE(copyA2, nullptr);
  EXPECT_NE(copyA2, t.a2);
  EXPECT_EQ(copyA2->geometry(), geometry);
  EXPECT_EQ(copyA2->geometry()->materials(), geometry->materials());
  EXPECT_EQ(copyA2->light(), t.a2->light());
  EXPECT_EQ(copyA2->camera(), t.a2->camera());
  EXPECT_EQ(copyA2->orvanelMetadata(), metadata);
  EXPECT_EQ(copyA2->transform(), t.a2->transform());
  EXPECT_TRUE(copyA2->isHidden());
  EXPECT_EQ(copyA2->renderingOrder(), 100000);
  EXPECT_EQ(copyA2->categoryBitMask(), 0x40000000u);
  EXPECT_FALSE(copyA2->castsShadow());
  EXPECT_TRUE(copyA2->hasConstraint(NodeConstraint::billboard));
  EXPECT_EQ(copyA2->animationDuration("walk"), 2.5);
  EXPECT_EQ(copyA2->parent()->name(), "a");
  EXPECT_EQ(copyA2->children().front()->name(), "a21");

  // Removing nodes from the clone leaves the source alone.
  copyA2->removeFromParent();
  EXPECT_EQ(t.a->children().size(), 2u);
  EXPECT_EQ(t.a2->parent(), t.a.get());
}

TEST(NodeTreeTest, MetadataIsSharedByReference) {
  auto node = Node::make();
  EXPECT_EQ(node->orvanelMetadata(), nullptr);
  auto first = makeNodeMetadata();
  node->setOrvanelMetadata(first);
  (*first)["OrvanelIsNonAddressableNode"] = true;
  EXPECT_EQ(node->orvanelMetadata().get(), first.get());
  EXPECT_EQ(std::get<bool>(node->orvanelMetadata()->at("OrvanelIsNonAddressableNode")), true);
  auto second = makeNodeMetadata();
  (*second)["OrvanelIsNonAddressableNode"] = std::int64_t{1};
  node->setOrvanelMetadata(second);
  EXPECT_EQ(node->orvanelMetadata(), second);
  EXPECT_NE(node->orvanelMetadata()->at("OrvanelIsNonAddressableNode"), NodeMetadataValue(true));
  node->setOrvanelMetadata(nullptr);
  EXPECT_EQ(node->orvanelMetadata(), nullptr);
}

TEST(NodeTreeTest, AnimationKeysKeepTheirOrderAndCanBeRemoved) {
  auto node = Node::make();
  EXPECT_FALSE(node->hasAnimations());
  node->addAnimation("walk", 1.0);
  node->addAnimation("idle", 2.0);
  node->addAnimation("walk", 3.0);
  EXPECT_EQ(node->animationKeys(), (std::vector<std::string>{"walk", "idle"}));
  EXPECT_EQ(node->animationDuration("walk"), 3.0);
  EXPECT_EQ(node->animationDuration("run"), std::nullopt);
  node->removeAllAnimations();
  EXPECT_FALSE(node->hasAnimations());
}

TEST(NodeTreeTest, SkinnerRefersToItsSkeletonWithoutOwningIt) {
  auto mesh = Node::make();
  std::weak_ptr<Node> weakBone;
  {
    auto bone = Node::make("bone");
    weakBone = bone;
    auto skinner = Skinner::make();
    skinner->setSkeleton(bone);
    mesh->setSkinner(skinner);
    bone->addChild(mesh);  // the skinned mesh below its own skeleton: no ownership cycle
    EXPECT_EQ(mesh->skinner()->skeleton(), bone);
  }
  EXPECT_TRUE(weakBone.expired());
  EXPECT_EQ(mesh->skinner()->skeleton(), nullptr);
}

TEST(NodeTreeTest, VeryDeepTreesAreWalkedClonedAndDestroyedWithoutRecursion) {
  constexpr int kDepth = 100000;
  auto root = Node::make("root");
  Node* tip = root.get();
  for (int i = 0; i < kDepth; ++i) {
    auto child = Node::make();
    tip->addChild(child);
    tip = child.get();
  }
  tip->setName("tip");
  int visits = 0;
  root->enumerateChildNodes([&](Node&, bool&) { ++visits; });
  EXPECT_EQ(visits, kDepth);
  auto copy = root->clone();
  EXPECT_NE(copy->childNode("tip", true), nullptr);
  EXPECT_TRUE(root->subtreeBoundingBox(true) == std::nullopt);
  copy.reset();
  root.reset();
}

TEST(NodeTreeTest, SceneHasARootAndAnOptionalBackground) {
  auto scene = Scene::make();
  ASSERT_NE(scene->rootNode(), nullptr);
  EXPECT_EQ(scene->background(), std::nullopt);
  scene->setBackground(Color::clear());
  EXPECT_EQ(scene->background(), Color::clear());
  scene->setBackground(Color{0.2, 0.3, 0.4, 1.0});
  EXPECT_EQ(scene->background()->green, 0.3);
}

TEST(NodeTreeTest, RemoveAllChildrenDetachesThemInOrder) {
  SmallTree tree;
  const auto children = tree.a->removeAllChildren();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], tree.a1);
  EXPECT_EQ(children[1], tree.a2);
  EXPECT_TRUE(tree.a->children().empty());
  EXPECT_EQ(tree.a1->parent(), nullptr);
  EXPECT_EQ(tree.a2->parent(), nullptr);
  // Grandchildren stay with their parents, and the detached nodes can be added elsewhere.
  EXPECT_EQ(tree.a21->parent(), tree.a2.get());
  EXPECT_TRUE(tree.b->addChild(tree.a2));
  EXPECT_TRUE(tree.a->removeAllChildren().empty());
}

}  // namespace
}  // namespace orvanel::sg
