/*
 * Loads models into a SceneController in several ways (the fixture's helpers, the program's
 * loading path, the controller's own loadScene, installScene with an imported scene, and
 * addModelInstance) and checks what each one leaves behind. The checks cover entries, root nodes
 * and their names, the selection, statistics, diagnostics, the group pivot and the render bounds.
 * Failing loads are checked for their error text and for a scene emptied of the model they
 * replaced. The static helper that strips cameras and lights from nodes is tested on its own
 * nodes.
 */
#include <gtest/gtest.h>

#include "import/common/scene_load_error.h"
#include "import/fbx/fbx_animation_player.h"
#include "import/model_scene_loading.h"
#include "import/obj/obj_material_library_error.h"
#include "import/usd/usd_load_error.h"
#include "platform/scene/light.h"
#include "platform/scene/scene_graph_queries.h"
#include "scene_controller_test_fixture.h"
#include "support/fbx_fixture_writer.h"
#include "support/obj_box_writer.h"
#include "support/program_road_loading.h"
#include "support/scn_archive_writer.h"

namespace orvanel {
namespace {

using ModelLoadingTest = SceneControllerTest;

TEST_F(ModelLoadingTest, LoadSceneLeavesOneSelectedInstance) {
  // The box spans (0,1,2) to (2,3,4), so its centre is (1,2,3) and it measures 2 on each axis, the
  // numbers checked below.
  loadBox({0, 1, 2}, {2, 3, 4});
  ASSERT_EQ(controller_.modelRootNodes().size(), 1u);
  ASSERT_EQ(controller_.modelEntries().size(), 1u);
  const SceneModelEntry& entry = controller_.modelEntries().begin()->second;
  const auto& root = controller_.modelRootNodes().front();
  EXPECT_EQ(entry.rootNode, root);
  EXPECT_TRUE(entry.diagnostics.empty());
  EXPECT_TRUE(controller_.diagnostics().empty());
  EXPECT_EQ(controller_.selectedModelInstanceID(), entry.id);
  EXPECT_TRUE(controller_.includesSelectionOverlayForCurrentOptions());
  ASSERT_TRUE(root->name());
  // The root's name is a fixed prefix followed by the instance id, and the id itself is 36
  // characters long.
  EXPECT_EQ(*root->name(), "__TessaronModelInstance_" + entry.id);
  EXPECT_EQ(entry.id.size(), 36u);
  EXPECT_EQ(root->parent(), controller_.sceneContentNode().get());

  // Statistics and aggregate state.
  EXPECT_EQ(entry.modelInfo.meshCount, 1);
  // 12 triangles, two for each of the box's six faces.
  EXPECT_EQ(entry.modelInfo.triangleCount, 12);
  EXPECT_EQ(entry.modelInfo.dimensions, (ModelDimensions{2, 2, 2}));
  EXPECT_EQ(controller_.modelInfo(), entry.modelInfo);

  // The group pivot moves to the model's centre; the model stays where it was loaded.
  EXPECT_EQ(controller_.sceneTransformNode()->position(), glm::dvec3(1, 2, 3));
  EXPECT_EQ(controller_.sceneContentNode()->position(), glm::dvec3(-1, -2, -3));
  EXPECT_EQ(root->worldPosition(), glm::dvec3(0.0));
  EXPECT_EQ(controller_.currentModelRenderBounds(),
            (ModelRenderBounds{glm::vec3(0, 1, 2), glm::vec3(2, 3, 4)}));
}

TEST_F(ModelLoadingTest, SecondLoadReplacesTheFirst) {
  loadBox();
  std::string first = *controller_.selectedModelInstanceID();
  loadBox();
  EXPECT_EQ(controller_.modelEntries().size(), 1u);
  EXPECT_EQ(controller_.modelRootNodes().size(), 1u);
  // The first id no longer resolves to any entry.
  EXPECT_EQ(controller_.modelEntry(first), nullptr);
  EXPECT_EQ(controller_.sceneContentNode()->children().size(), 1u);
  // Two lights, the camera, the group and the overlay container with the selection frame.
  EXPECT_EQ(controller_.scene()->rootNode()->children().size(), 5u);
}

// The controller's own load (the program reads first and installs what it read): a loader's
// error reaches the caller and the scene it replaced is gone.
TEST_F(ModelLoadingTest, LoaderErrorsPassThroughAndLeaveTheSceneCleared) {
  // A model is loaded first, so each case can show that the failed load also cleared it.
  loadBox();
  struct Case {
    const char* file;
    const char* contents;
    ModelFormat format;
    std::string message;
  };
  // The messages are compared byte for byte, UTF-8 escapes included, so a loader's text must reach
  // the caller unchanged.
  const Case cases[] = {
      {"empty.stl", "solid empty\nendsolid empty\n", ModelFormat::stl,
       "empty.stl wurde gelesen, enth\xC3\xA4lt aber keine darstellbare 3D-Geometrie."},
      {"broken.ply", "ply\nformat ascii 1.0\nelement vertex 3\nend_header\n1 2\n", ModelFormat::ply,
       "broken.ply wurde gelesen, enth\xC3\xA4lt aber keine darstellbare 3D-Geometrie."},
      {"scene.scn", "x", ModelFormat::scn,
       "The scene archive scene.scn could not be read: it is not a binary property list "
       "(bplist00)."},
  };
  for (const auto& c : cases) {
    auto file = directory_.writeFile(c.file, c.contents);
    try {
      controller_.loadScene(file, {}, c.format);
      // Only reached if loadScene did not throw, which is a failure for every case.
      ADD_FAILURE() << c.file << " loaded";
    } catch (const Error& error) {
      EXPECT_EQ(error.description(), c.message);
    }
    // After each failure the scene is empty and nothing is selected.
    EXPECT_TRUE(controller_.modelEntries().empty()) << c.file;
    EXPECT_TRUE(controller_.modelRootNodes().empty());
    EXPECT_TRUE(controller_.sceneContentNode()->children().empty());
    EXPECT_FALSE(controller_.selectedModelInstanceID());
  }
  // USD files have a reader of their own: a damaged one fails with its sentence.
  auto damaged = directory_.writeFile("scene.usdz", "x");
  try {
    controller_.loadScene(damaged, {}, ModelFormat::usdz);
    ADD_FAILURE() << "scene.usdz loaded";
  } catch (const import::usd::UsdLoadError& error) {
    EXPECT_EQ(error.description(),
              "The USD file scene.usdz could not be loaded: it is neither USDA text, a USDC file "
              "nor a USDZ package.");
  }
  EXPECT_TRUE(controller_.modelEntries().empty());
  EXPECT_TRUE(controller_.sceneContentNode()->children().empty());
}

TEST_F(ModelLoadingTest, AnObjFileReachesTheObjReaderWhateverItsName) {
  // The format, not the file name, picks the reader: the material library that climbs out of
  // the model's folder is refused, also under a name that is not an OBJ one.
  const std::string bytes =
      testing::objBoxes({{"Box", {0, 0, 0}, {1, 1, 1}, ""}}, "../outside.mtl");
  directory_.writeFile("outside.mtl", "newmtl m\nKd 1 0 0\n");
  // The names include a bare extension, an uppercase one and a non-OBJ one, and each must still
  // reach the OBJ reader and be refused.
  for (const char* name : {"a.obj", ".obj", "A.OBJ", "model.data"}) {
    SCOPED_TRACE(name);
    const auto file = directory_.writeFile(std::string("model/") + name, bytes);
    EXPECT_THROW(testing::loadAsTheProgramDoes(controller_, file, ModelFormat::obj),
                 orvanel::import::obj::ObjMaterialLibraryError);
  }
}

TEST_F(ModelLoadingTest, SceneArchiveSkinningAndAnimationsReachTheStatistics) {
  using testing::KeyedArchiveWriter;
  // Builds a skeleton node holding one bone, and a body node with box geometry, a skinner over
  // that bone and skeleton, and one animation group keyed "walk" lasting 1.5.
  KeyedArchiveWriter archive(KeyedArchiveWriter::Form::sceneKeyedArchiver);
  const auto bone = testing::archiveNode(archive, "bone", {});
  const auto skeleton = testing::archiveNode(archive, "skeleton", {}, {bone});
  const auto skinner =
      archive.object("SCNSkinner", {{"bones", archive.array({bone})}, {"skeleton", skeleton}});
  const auto walk = archive.object("CAAnimationGroup", {{"duration", 1.5}});
  const auto body =
      testing::archiveNode(archive, "body",
                           {{"geometry", archive.object("SCNBox", {})},
                            {"skinner", skinner},
                            {"animation-keys", archive.array({archive.value("walk")})},
                            {"animations", archive.dictionary({{"walk", walk}})}});
  const auto file = directory_.path() / "rigged.scn";
  testing::writeBytes(file, testing::archiveScene(archive, {skeleton, body}));
  testing::loadAsTheProgramDoes(controller_, file, ModelFormat::scn);
  const ModelInfo& info = controller_.modelInfo();
  EXPECT_EQ(info.meshCount, 1);
  EXPECT_EQ(info.skeletonCount, 1);
  EXPECT_EQ(info.boneCount, 2);
  ASSERT_EQ(info.animationCount, 1);
  // The animation's name joins the node name and the animation key.
  EXPECT_EQ(info.animations[0].name, "body: walk");
  EXPECT_EQ(info.animations[0].duration, 1.5);
}

// The FBX scene builder's animation player stays with the model's record once the reader has
// returned, and still plays the model's animation on the controller's scene.
TEST_F(ModelLoadingTest, AnFbxModelKeepsItsAnimationPlayer) {
  testing::FbxSceneFixture fixture;
  const auto mover = fixture.addTriangleModel("Mover");
  // A translation curve from 0 to 4 on an animation stack that runs from 0 to 1.
  fixture.addTranslationCurve(fixture.addAnimationStack("", 0.0, 1.0), mover, 0.0, 4.0);
  const auto file = directory_.path() / "mover.fbx";
  fixture.writeAscii(file);
  // The imported scene is installed directly, after the reader has returned, so the player must
  // survive in the entry.
  controller_.installScene(import::loadModelScene(file, ModelFormat::fbx, {}), file, {},
                           ModelFormat::fbx, std::nullopt, SceneDisplaySettings{});

  ASSERT_EQ(controller_.modelEntries().size(), 1u);
  const SceneModelEntry& entry = controller_.modelEntries().begin()->second;
  ASSERT_TRUE(entry.fbxAnimationPlayer);
  ASSERT_EQ(entry.modelInfo.animationCount, 1);
  EXPECT_TRUE(entry.fbxAnimationPlayer->canPlayAnimationWithId("0-Animation 1"));
  ASSERT_TRUE(
      entry.fbxAnimationPlayer->applyAnimationWithId("0-Animation 1", 0.5, *controller_.scene()));
  const sg::Node& node = *entry.rootNode->children().at(0);
  EXPECT_EQ(node.name(), "__fbx_1__Mover");
  // At time 0.5, halfway along the curve from 0 to 4, the first vertex's x reads 2.
  EXPECT_EQ(node.geometry()->firstSource(sg::GeometrySemantic::vertex)->vector(0)[0], 2.0f);
}

TEST_F(ModelLoadingTest, CamerasAndLightsOfAModelAreStrippedAndMarked) {
  auto node = sg::Node::make();
  node->setCamera(sg::Camera::make());
  auto existing = sg::makeNodeMetadata();
  (*existing)["OrvanelSourceNodeID"] = std::string("fbx:3");
  node->setOrvanelMetadata(existing);
  SceneController::markNonAddressableIfCameraOrLight(*node);
  EXPECT_FALSE(node->camera());
  // The node's existing metadata object is kept as it is, and the flag is added to it.
  EXPECT_EQ(node->orvanelMetadata(), existing);
  EXPECT_EQ(std::get<bool>(existing->at("OrvanelIsNonAddressableNode")), true);

  auto light = sg::Node::make();
  light->setLight(sg::Light::make(sg::LightType::spot));
  SceneController::markNonAddressableIfCameraOrLight(*light);
  EXPECT_FALSE(light->light());
  ASSERT_TRUE(light->orvanelMetadata());
  // A node without metadata gets a new map that holds only the flag.
  EXPECT_EQ(light->orvanelMetadata()->size(), 1u);

  auto plain = sg::Node::make();
  SceneController::markNonAddressableIfCameraOrLight(*plain);
  // A node with neither a camera nor a light gets no metadata.
  EXPECT_FALSE(plain->orvanelMetadata());
}

TEST_F(ModelLoadingTest, AddModelInstanceKeepsWhatIsThereAndReportsStaleParts) {
  loadBox();
  std::string first = *controller_.selectedModelInstanceID();
  // Captured so the check below can show that adding an instance leaves the camera alone.
  CameraState camera = controller_.currentCameraState();

  ViewportModelInstance instance = ViewportModelInstance::forWholeScene(
      directory_.writeFile("second.ply", testing::plyBox({5, 0, 0}, {6, 1, 1})), {},
      ModelFormat::ply);
  // A saved selection naming a part that the PLY model does not have, which leads to the
  // stale-parts diagnostic.
  instance.partPresentationState.selectedPartPath =
      ModelNodePath({ModelNodePath::Component(ModelNodeSourceID("fbx:1"), "Gone")});
  LoadedModelSummary summary = controller_.addModelInstance(instance, false);
  ASSERT_EQ(summary.diagnostics.size(), 1u);
  EXPECT_EQ(summary.diagnostics[0].code, "parts.state-stale");
  EXPECT_EQ(summary.diagnostics[0].severity, ModelDiagnosticSeverity::info);
  EXPECT_EQ(summary.diagnostics[0].format, ModelFormat::ply);
  EXPECT_EQ(summary.diagnostics[0].message,
            "Some saved part selections could no longer be matched and were discarded.");
  // The stale selection is dropped from the state that is returned.
  EXPECT_FALSE(summary.partPresentationState.selectedPartPath);

  EXPECT_EQ(controller_.modelEntries().size(), 2u);
  // The existing selection and camera are kept, the mesh count covers both models, and the
  // controller's diagnostics hold the single stale-parts entry.
  EXPECT_EQ(controller_.selectedModelInstanceID(), first);
  EXPECT_EQ(controller_.currentCameraState(), camera);
  EXPECT_EQ(controller_.modelInfo().meshCount, 2);
  EXPECT_EQ(controller_.diagnostics().size(), 1u);
}

}  // namespace
}  // namespace orvanel
