// The FBX scene builder on fixtures written by the tests: build choice, node names, metadata,
// the hierarchy notice, visibility, animation dictionaries, counts and load errors.
#include "import/fbx/fbx_scene_builder.h"
#include "import/fbx/fbx_scene_builder_error.h"
#include "platform/memory/work_budget_error.h"
#include "support/fbx_fixture_writer.h"
#include "support/temporary_test_directory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>

namespace orvanel::import::fbx {
namespace {

using testing::fbxProperty;
using testing::FbxRecord;
using testing::FbxSceneFixture;
using testing::TemporaryTestDirectory;

// Each test writes its fixture as model.fbx into one temporary folder and loads it from there, so
// a second load in the same test overwrites the first file and sees only the latest fixture.
class FbxSceneBuilderTest : public ::testing::Test {
 protected:
  // create_directories leaves an existing folder as it is, so this holds whether or not the
  // temporary directory already made the path.
  void SetUp() override {
    folder_ = directory_.path();
    std::filesystem::create_directories(folder_);
  }

  // Loads with empty options and no work budget; the budget test calls loadScene itself to pass
  // one.
  FbxSceneBuildResult load(const FbxSceneFixture& fixture) {
    fixture.writeAscii(folder_ / "model.fbx");
    return FbxSceneBuilder::loadScene(folder_ / "model.fbx", {});
  }

  TemporaryTestDirectory directory_;
  std::filesystem::path folder_;
};

// at throws std::out_of_range for a missing key, and the metadata pointer is dereferenced
// unchecked, so callers must know the node carries metadata, as the ASSERT_TRUE on its metadata
// does before the loop's checks.
const sg::NodeMetadataValue& metadata(const sg::Node& node, const std::string& key) {
  return node.orvanelMetadata()->at(key);
}

// The builder hangs every top-level node under the scene's root node, so its children are what the
// file placed at the top.
std::vector<std::shared_ptr<sg::Node>> topNodes(const FbxSceneBuildResult& result) {
  return result.scene()->rootNode()->children();
}

// add receives the leaf model's id and its mesh's id and attaches whatever should decide the build
// road; flattened is the road expected, and name becomes the test's suffix.
struct BuildChoiceCase {
  const char* name;
  std::function<void(FbxSceneFixture&, std::int64_t model, std::int64_t mesh)> add;
  bool flattened;
};

class FbxBuildChoice : public FbxSceneBuilderTest,
                       public ::testing::WithParamInterface<BuildChoiceCase> {};

// A Group parent holds one triangle Leaf; the mesh id is taken as model + 1, so the test relies on
// the fixture numbering a triangle model's mesh right after the model.
TEST_P(FbxBuildChoice, FlattensFilesWithAnimationOrDeformers) {
  FbxSceneFixture fixture;
  const auto group = fixture.addModel("Group");
  const auto model = fixture.addTriangleModel("Leaf", "LeafMesh", group);
  GetParam().add(fixture, model, model + 1);
  const FbxSceneBuildResult result = load(fixture);
  const auto top = topNodes(result);
  if (GetParam().flattened) {
    ASSERT_EQ(top.size(), 1u);
    // The flattened name carries the leaf's element id (Group is 1, Leaf 2), and the empty Group
    // disappears, leaving the geometry node alone at the top with an identity transform.
    EXPECT_EQ(top[0]->name(), "__fbx_2__Leaf");
    EXPECT_EQ(top[0]->transform(), glm::dmat4(1.0));
    EXPECT_EQ(metadata(*top[0], "OrvanelUsesAuthoredHierarchy"), sg::NodeMetadataValue(false));
    ASSERT_FALSE(result.diagnostics().empty());
    EXPECT_EQ(result.diagnostics().front(), FbxSceneBuilder::kHierarchyNotice);
  } else {
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->name(), "Group");
    ASSERT_EQ(top[0]->children().size(), 1u);
    EXPECT_EQ(top[0]->children()[0]->name(), "Leaf");
    EXPECT_EQ(metadata(*top[0], "OrvanelUsesAuthoredHierarchy"), sg::NodeMetadataValue(true));
    EXPECT_TRUE(result.diagnostics().empty());
  }
}

// Only the static case keeps the authored hierarchy; an animation curve on the model or a Skin,
// BlendShape or VertexCacheDeformer deformer on the mesh each flattens the file.
INSTANTIATE_TEST_SUITE_P(
    Files, FbxBuildChoice,
    ::testing::Values(
        BuildChoiceCase{"static", [](FbxSceneFixture&, std::int64_t, std::int64_t) {}, false},
        BuildChoiceCase{"curve",
                        [](FbxSceneFixture& f, std::int64_t model, std::int64_t) {
                          // The curve goes on the model, while every deformer case below connects
                          // to the mesh.
                          f.addTranslationCurve(f.addAnimationStack("Take", 0, 1), model, 0, 1);
                        },
                        true},
        BuildChoiceCase{"skin",
                        [](FbxSceneFixture& f, std::int64_t, std::int64_t mesh) {
                          f.connect(f.addObject("Deformer", "Skin", "Skin"), mesh);
                        },
                        true},
        BuildChoiceCase{"blendShape",
                        [](FbxSceneFixture& f, std::int64_t, std::int64_t mesh) {
                          f.connect(f.addObject("Deformer", "Morph", "BlendShape"), mesh);
                        },
                        true},
        BuildChoiceCase{"cache",
                        [](FbxSceneFixture& f, std::int64_t, std::int64_t mesh) {
                          f.connect(f.addObject("Deformer", "Cache", "VertexCacheDeformer"), mesh);
                        },
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every node builds a geometry of its own, on the authored road and on the flattened one (a file
// with animation), and each geometry's elements are charged: three nodes with a triangle each
// pass a limit of two elements on both roads.
TEST_F(FbxSceneBuilderTest, BothRoadsChargeTheElementsOfEveryBuiltGeometry) {
  // The same three-triangle file is loaded once per road, the second time with a curve added so
  // the builder flattens it.
  for (const bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "flattened" : "authored");
    FbxSceneFixture fixture;
    std::int64_t first = 0;
    for (const char* name : {"A", "B", "C"}) {
      const std::int64_t model = fixture.addTriangleModel(name);
      // The first model's id is kept for the curve; 0 stands for "not set yet", which works
      // because element ids start at 1.
      first = first == 0 ? model : first;
    }
    if (animated) {
      fixture.addTranslationCurve(fixture.addAnimationStack("Take", 0, 1), first, 0, 1);
    }
    fixture.writeAscii(folder_ / "model.fbx");
    memory::WorkBudget::Allowances allowances = memory::WorkBudget::standardAllowances();
    // Only the elements allowance is tightened, to a limit of two; every other measure keeps its
    // standard allowance, so any failure has to come from elements.
    allowances[static_cast<std::size_t>(memory::WorkBudget::Measure::elements)] = {2, 0, 0};
    memory::WorkBudget budget(0, "model.fbx", allowances);
    try {
      // The texture side and the budget pointer are the extra arguments that load() leaves at
      // their defaults.
      FbxSceneBuilder::loadScene(folder_ / "model.fbx", {}, image::kMaximumTextureSide, &budget);
      ADD_FAILURE() << "three elements were built within a limit of two";
    } catch (const memory::WorkBudgetError& error) {
      EXPECT_EQ(error.measure(), memory::WorkBudget::Measure::elements);
    }
  }
}

// Body carries a translation and two children; Lamp and Eye are light and camera models with node
// attributes, and the last model has no names at all.
TEST_F(FbxSceneBuilderTest, AuthoredBuildMirrorsEveryNodeWithMetadata) {
  FbxSceneFixture fixture;
  const auto body = fixture.addTriangleModel(
      "Body", "", 0, {fbxProperty("Lcl Translation", "Lcl Translation", {1.0, 2.0, 3.0}, "A")});
  fixture.addModel("Empty", "Null", body);
  const auto bone = fixture.addModel("Bone", "LimbNode", body);
  fixture.connect(fixture.addObject("NodeAttribute", "Bone", "LimbNode"), bone);
  const auto lamp = fixture.addModel("Lamp", "Light");
  fixture.connect(fixture.addObject("NodeAttribute", "Lamp", "Light"), lamp);
  const auto eye = fixture.addModel("Eye", "Camera");
  fixture.connect(fixture.addObject("NodeAttribute", "Eye", "Camera"), eye);
  fixture.addTriangleModel("", "");  // unnamed node, unnamed mesh
  const FbxSceneBuildResult result = load(fixture);

  const auto top = topNodes(result);
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[0]->name(), "Body");
  // glm matrices are column-major, so column 3 holds the translation written into Lcl Translation.
  EXPECT_EQ(glm::dvec3(top[0]->transform()[3]), glm::dvec3(1, 2, 3));
  ASSERT_EQ(top[0]->children().size(), 2u);
  EXPECT_EQ(top[0]->children()[0]->name(), "Empty");
  EXPECT_EQ(top[0]->children()[1]->name(), "Bone");
  EXPECT_EQ(top[1]->name(), "Lamp");
  EXPECT_EQ(top[2]->name(), "Eye");
  // The unnamed node is element 10 (models and attributes numbered in file order).
  EXPECT_EQ(top[3]->name(), "Node 10");

  // nonAddressable is expected to be 1 only for the light and camera models.
  struct Expected {
    const sg::Node* node;
    std::string id;
    std::string name;
    std::int64_t nonAddressable;
  };
  // Source ids are "fbx:" plus the element id; the unnamed node keeps an empty source name even
  // though its scene name became "Node 10".
  for (const Expected& e : std::vector<Expected>{{top[0].get(), "fbx:1", "Body", 0},
                                                 {top[0]->children()[0].get(), "fbx:3", "Empty", 0},
                                                 {top[1].get(), "fbx:6", "Lamp", 1},
                                                 {top[2].get(), "fbx:8", "Eye", 1},
                                                 {top[3].get(), "fbx:10", "", 0}}) {
    ASSERT_TRUE(e.node->orvanelMetadata());
    // Exactly five entries: the four checked below plus OrvanelIsNonAddressableNode.
    EXPECT_EQ(e.node->orvanelMetadata()->size(), 5u);
    EXPECT_EQ(metadata(*e.node, "OrvanelSourceNodeID"), sg::NodeMetadataValue(e.id));
    EXPECT_EQ(metadata(*e.node, "OrvanelSourceNodeName"), sg::NodeMetadataValue(e.name));
    EXPECT_EQ(metadata(*e.node, "OrvanelIsSyntheticPrimitive"), sg::NodeMetadataValue(false));
    EXPECT_EQ(metadata(*e.node, "OrvanelUsesAuthoredHierarchy"), sg::NodeMetadataValue(true));
    EXPECT_EQ(metadata(*e.node, "OrvanelIsNonAddressableNode"),
              sg::NodeMetadataValue(e.nonAddressable));
  }
  EXPECT_TRUE(top[0]->geometry());
  EXPECT_FALSE(top[1]->geometry());
  EXPECT_FALSE(top[1]->light());  // lights and cameras become plain nodes
  // The LimbNode counts as a bone, but without a skin deformer no skeleton is counted.
  EXPECT_EQ(result.boneCount(), 1);
  EXPECT_EQ(result.skeletonCount(), 0);
}

// One curve flattens the whole file; each triangle model uses two ids (model and mesh), so the
// flattened prefixes run 1, 3 and 5.
TEST_F(FbxSceneBuilderTest, NamesFlattenedNodesAndIgnoresVisibility) {
  FbxSceneFixture fixture;
  const auto hidden = fixture.addTriangleModel(
      "Hidden", "", 0, {fbxProperty("Visibility", "Visibility", {0.0}, "A")});
  const auto unnamed = fixture.addTriangleModel("", "");
  const auto meshNamed = fixture.addTriangleModel("", "Wheel");
  const auto stack = fixture.addAnimationStack("Take", 0, 1);
  fixture.addTranslationCurve(stack, hidden, 0, 1);
  (void)unnamed;
  (void)meshNamed;
  const FbxSceneBuildResult flattened = load(fixture);
  const auto top = topNodes(flattened);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0]->name(), "__fbx_1__Hidden");
  // The flattened road drops the Visibility property, which the authored load at the end of this
  // test does honour.
  EXPECT_FALSE(top[0]->isHidden());
  // With neither a node name nor a mesh name, the flattened name falls back to "Mesh".
  EXPECT_EQ(top[1]->name(), "__fbx_3__Mesh");
  EXPECT_EQ(metadata(*top[1], "OrvanelSourceNodeName"), sg::NodeMetadataValue(std::string()));
  // An unnamed node takes its mesh's name instead.
  EXPECT_EQ(top[2]->name(), "__fbx_5__Wheel");

  FbxSceneFixture still;
  still.addTriangleModel("Hidden", "", 0, {fbxProperty("Visibility", "Visibility", {0.0}, "A")});
  const FbxSceneBuildResult authored = load(still);
  EXPECT_TRUE(topNodes(authored)[0]->isHidden());
}

// An unnamed stack is called "Animation 1", and ids prefix the zero-based stack index; a stack
// without curves is still listed.
TEST_F(FbxSceneBuilderTest, DescribesAnimationStacks) {
  FbxSceneFixture fixture;
  fixture.timeMode = 14;  // custom frame rate
  fixture.customFrameRate = 0.0;
  const auto model = fixture.addTriangleModel("Mover");
  fixture.addTranslationCurve(fixture.addAnimationStack("", 0.0, 2.5), model, 0, 1);
  fixture.addAnimationStack("Backwards", 3.0, 1.0);
  const FbxSceneBuildResult result = load(fixture);
  ASSERT_EQ(result.animations().size(), 2u);
  const FbxAnimationDictionary& first = result.animations()[0];
  EXPECT_EQ(first.at("id"), FbxAnimationValue("0-Animation 1"));
  EXPECT_EQ(first.at("name"), FbxAnimationValue("Animation 1"));
  EXPECT_EQ(first.at("startTime"), FbxAnimationValue(0.0));
  EXPECT_EQ(first.at("endTime"), FbxAnimationValue(2.5));
  // The duration is end minus start here; the second stack, running from 3 back to 1, shows a
  // negative span is reported as 0 instead.
  EXPECT_EQ(first.at("duration"), FbxAnimationValue(2.5));
  // A custom frame rate of 0 leaves out the framesPerSecond key rather than storing 0.
  EXPECT_EQ(first.count("framesPerSecond"), 0u);
  const FbxAnimationDictionary& second = result.animations()[1];
  EXPECT_EQ(second.at("id"), FbxAnimationValue("1-Backwards"));
  EXPECT_EQ(second.at("duration"), FbxAnimationValue(0.0));

  FbxSceneFixture timed;
  timed.timeMode = 6;
  timed.addTranslationCurve(timed.addAnimationStack("Walk", 0, 1), timed.addTriangleModel("M"), 0,
                            1);
  // Time mode 6 is reported as 30 frames per second.
  EXPECT_EQ(load(timed).animations()[0].at("framesPerSecond"), FbxAnimationValue(30.0));
}

// The chain runs mesh ← Skin ← Cluster ← bone model; the cluster weights vertex 0 fully to the
// bone.
TEST_F(FbxSceneBuilderTest, CountsSkeletonsAndBonesByElementId) {
  FbxSceneFixture fixture;
  const auto model = fixture.addTriangleModel("Skin");
  const auto bone = fixture.addModel("Bone", "LimbNode");
  fixture.connect(fixture.addObject("NodeAttribute", "Bone", "LimbNode"), bone);
  const auto skin = fixture.addObject("Deformer", "Skin", "Skin");
  const auto cluster = fixture.addObject("Deformer", "Cluster", "Cluster", {},
                                         {FbxRecord{"Indexes", {std::vector<std::int32_t>{0}}, {}},
                                          FbxRecord{"Weights", {std::vector<double>{1.0}}, {}}});
  fixture.addObject("Deformer", "Loose", "Cluster");  // no bone node: skipped
  // model + 1 is the triangle model's mesh.
  fixture.connect(skin, model + 1);
  fixture.connect(cluster, skin);
  fixture.connect(bone, cluster);
  const FbxSceneBuildResult result = load(fixture);
  EXPECT_EQ(result.skeletonCount(), 1);
  EXPECT_EQ(result.boneCount(), 2);  // the bone attribute and the bone node differ
}

// All three inputs parse but hold nothing drawable, and each gives code 2 with the same German
// sentence; only an unreadable file gives code 1.
TEST_F(FbxSceneBuilderTest, FailsWithCodedGermanErrors) {
  FbxSceneFixture onlyLights;
  const auto lamp = onlyLights.addModel("Lamp", "Light");
  onlyLights.connect(onlyLights.addObject("NodeAttribute", "Lamp", "Light"), lamp);
  // The camera model has no node attribute, unlike the lamp.
  onlyLights.addModel("Eye", "Camera");
  FbxSceneFixture pointsOnly;
  // FBX ends each polygon with the bitwise complement of its last index, so this mesh has a
  // one-vertex and a two-vertex polygon and no triangle.
  pointsOnly.connect(pointsOnly.addMesh("Points", {0, 0, 0, 1, 1, 1}, {~0, 0, ~1}),
                     pointsOnly.addModel("Points", "Mesh"));
  const FbxSceneFixture empty;
  for (const FbxSceneFixture* fixture :
       std::vector<const FbxSceneFixture*>{&onlyLights, &pointsOnly, &empty}) {
    // The builder fails itself, whoever calls it.
    fixture->writeAscii(folder_ / "model.fbx");
    try {
      FbxSceneBuilder::loadScene(folder_ / "model.fbx", {});
      ADD_FAILURE() << "built a file without geometry";
    } catch (const FbxSceneBuilderError& error) {
      EXPECT_EQ(error.code(), 2);
      EXPECT_EQ(error.description(),
                "FBX wurde gelesen, enthaelt aber keine darstellbare Mesh-Geometrie.");
    }
  }
  // A header naming the binary format followed by bytes that are not a valid FBX body.
  std::ofstream(folder_ / "broken.fbx") << "Kaydara FBX Binary  \x01 nonsense";
  try {
    FbxSceneBuilder::loadScene(folder_ / "broken.fbx", {});
    ADD_FAILURE() << "loaded a broken file";
  } catch (const FbxSceneBuilderError& error) {
    EXPECT_EQ(error.code(), 1);
    // The error's domain names FbxFallbackSceneLoader, not the scene builder.
    EXPECT_STREQ(error.domain(), "FbxFallbackSceneLoader");
    EXPECT_FALSE(error.description().empty());
  }
}

}  // namespace
}  // namespace orvanel::import::fbx
