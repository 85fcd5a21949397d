// Deep part trees are legal input: a chain of parts, each the only child of the one before, is
// built into a part runtime, listed and posed without recursion, and without copying the
// subtree or the ancestor path of every part.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/fbx/fbx_reader.h"
#include "import/fbx/fbx_scene_build_result.h"
#include "parts/explicit_pose_model_checks.h"
#include "parts/explicit_pose_runtime_builder.h"
#include "parts/explicit_pose_runtime_error.h"
#include "parts/part_listing.h"
#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "platform/scene/scene.h"
#include "scene/posable_model_instances.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

const std::string kHash(64, 'a');

std::string linkID(std::size_t index) {
  return "fbx:" + std::to_string(index + 1);
}

// Loads a chain of `depth` part nodes "Link 0" ... (identifiers fbx:1 ...) as an FBX model with
// its authored hierarchy; the last link carries the geometry.
void loadChain(SceneController& controller, std::size_t depth) {
  auto scene = sg::Scene::make();
  sg::Node* parent = scene->rootNode().get();
  for (std::size_t i = 0; i < depth; ++i) {
    auto node = i + 1 == depth ? sg::Node::make(sg::makeBox(1, 1, 1, 0)) : sg::Node::make();
    node->setName("Link " + std::to_string(i));
    auto metadata = sg::makeNodeMetadata();
    (*metadata)["OrvanelSourceNodeID"] = linkID(i);
    (*metadata)["OrvanelSourceNodeName"] = "Link " + std::to_string(i);
    (*metadata)["OrvanelIsSyntheticPrimitive"] = false;
    (*metadata)["OrvanelUsesAuthoredHierarchy"] = true;
    (*metadata)["OrvanelIsNonAddressableNode"] = std::int64_t{0};
    node->setOrvanelMetadata(std::move(metadata));
    node->setPosition({0.0, 0.001, 0.0});
    parent->addChild(node);
    parent = node.get();
  }
  controller.installScene(import::fbx::fbxSceneLoadResult(import::fbx::FbxSceneBuildResult(
                              scene, 0, 0, {}, {}, false, nullptr)),
                          "chain.fbx", {}, ModelFormat::fbx, std::nullopt, SceneDisplaySettings{});
}

TEST(DeepPartChainTest, DescriptorChainsCopyCompareAndFreeWithoutRecursion) {
  constexpr std::size_t kDepth = 100000;
  ModelPartDescriptor top;
  ModelPartDescriptor* tip = &top;
  ModelNodePath path;
  for (std::size_t i = 0; i < kDepth; ++i) {
    path = path.appending({ModelNodeSourceID(linkID(i)), "Link"});
    tip->sourceID = ModelNodeSourceID(linkID(i));
    tip->path = path;
    tip->name = "Link";
    if (i + 1 < kDepth) {
      tip = &tip->children.emplace_back();
    }
  }
  ModelPartDescriptor copy = top;
  EXPECT_TRUE(copy == top);
  ModelPartDescriptor* copyTip = &copy;
  while (!copyTip->children.empty()) {
    copyTip = &copyTip->children.front();
  }
  EXPECT_EQ(copyTip->path, tip->path);
  copyTip->name = "Changed";
  EXPECT_FALSE(copy == top);
  EXPECT_FALSE(copy.containsGeometry());

  // A part replaced by its own child keeps the child's subtree.
  copy = std::move(copy.children.front());
  EXPECT_EQ(copy.sourceID.rawValue(), linkID(1));
  EXPECT_EQ(copy.children.front().sourceID.rawValue(), linkID(2));
}

TEST(DeepPartChainTest, TwentyThousandLinksAreAddressedAndPosed) {
  constexpr std::size_t kDepth = 20000;
  SceneController controller;
  loadChain(controller, kDepth);

  const std::vector<PosableModelInstance> instances = posableModelInstances(controller);
  const std::vector<AddressableLogicalPart> parts =
      addressableLogicalParts(soleModelInstanceForExplicitPoses(instances).parts);
  ASSERT_EQ(parts.size(), kDepth);
  for (std::size_t i = 0; i < kDepth; ++i) {
    const ModelPartDescriptor& part = *parts[i].descriptor;
    ASSERT_EQ(part.path.size(), i + 1);
    ASSERT_EQ(part.sourceID.rawValue(), linkID(i));
    ASSERT_EQ(part.children.size(), i + 1 < kDepth ? 1u : 0u);
    if (i > 0) {
      ASSERT_EQ(part.path.parent(), parts[i - 1].descriptor->path);
    }
  }

  // The deepest link, once by name and once by its whole path.
  std::string deepestPath = "path:";
  for (std::size_t i = 0; i < kDepth; ++i) {
    deepestPath += (i == 0 ? "" : "/") + linkID(i);
  }
  const std::shared_ptr<sg::Node> deepest = parts.back().node;
  const glm::dmat4 base = deepest->transform();
  for (const std::string& selector : {std::string("Link 19999"), deepestPath}) {
    SCOPED_TRACE(selector.substr(0, 40));
    const ExplicitModelPose pose{
        "turn",
        std::nullopt,
        {{ModelPartSelector::parse(selector), LocalRotationDegrees{90.0, {}, {}}}}};
    const ExplicitPoseRuntime runtime =
        makeExplicitPoseRuntime(instances, std::vector<ExplicitModelPose>{pose}, ModelFormat::fbx);
    ASSERT_EQ(runtime.baseStates().size(), 1u);
    EXPECT_EQ(runtime.baseStates()[0].node, deepest);
    EXPECT_EQ(runtime.resolvedPoses()[0][0].rotation.selector.canonicalString(), deepestPath);
    runtime.apply(0);
    EXPECT_NE(deepest->transform(), base);
    runtime.restoreBaseTransforms();
    EXPECT_EQ(deepest->transform(), base);
  }
}

TEST(DeepPartChainTest, ListingAChainNamesEveryLinkByItsWholePath) {
  // Every link's selector spells out its whole path, so the document grows with the square of
  // the depth; a thousand links keep it to a few megabytes.
  constexpr std::size_t kDepth = 1000;
  SceneController controller;
  loadChain(controller, kDepth);

  const ListedModelPartsDocument document =
      listedModelParts(posableModelInstances(controller), kHash, ModelFormat::fbx);
  ASSERT_EQ(document.parts.size(), kDepth);
  std::string expectedSelector = "path:";
  for (std::size_t i = 0; i < kDepth; ++i) {
    SCOPED_TRACE(i);
    const ListedModelPart& part = document.parts[i];
    const std::string parentSelector = expectedSelector;
    expectedSelector += (i == 0 ? "" : "/") + linkID(i);
    ASSERT_EQ(part.originalName, "Link " + std::to_string(i));
    ASSERT_EQ(part.sourceID, linkID(i));
    ASSERT_EQ(part.selector.canonicalString(), expectedSelector);
    if (i == 0) {
      ASSERT_FALSE(part.parent);
    } else {
      ASSERT_TRUE(part.parent);
      ASSERT_EQ(part.parent->canonicalString(), parentSelector);
    }
    ASSERT_EQ(part.hasChildren, i + 1 < kDepth);
    ASSERT_EQ(part.hasGeometry, i + 1 == kDepth);
    ASSERT_TRUE(part.isRotatable);
    ASSERT_TRUE(part.localTransform.translation);
    ASSERT_FLOAT_EQ(part.localTransform.translation->y, 0.001f);
  }
  const std::string bytes = document.canonicalJSONData();
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "}\n");
}

TEST(DeepPartChainTest, AnInventoryIsListedUpToItsLimitAndRefusedPastIt) {
  constexpr std::size_t kDepth = 1000;
  SceneController controller;
  loadChain(controller, kDepth);
  const std::vector<PosableModelInstance> instances = posableModelInstances(controller);
  const std::uint64_t size =
      listedModelParts(instances, kHash, ModelFormat::fbx).canonicalJSONData().size();

  // A limit of the document's own size lets it through ...
  EXPECT_EQ(listedModelParts(instances, kHash, ModelFormat::fbx, size).parts.size(), kDepth);
  // ... while its paths alone pass nine tenths of it.
  const std::uint64_t smaller = size * 9 / 10;
  try {
    listedModelParts(instances, kHash, ModelFormat::fbx, smaller);
    ADD_FAILURE() << "listed past the limit";
  } catch (const ExplicitPoseRuntimeError& error) {
    EXPECT_EQ(error.kind(), ExplicitPoseRuntimeError::Kind::inventoryTooLarge);
    EXPECT_EQ(std::string(error.what()),
              "The part inventory of this model would be larger than " + std::to_string(smaller) +
                  " bytes; its part hierarchy is too large or too deep to list.");
  }
}

}  // namespace
}  // namespace orvanel
