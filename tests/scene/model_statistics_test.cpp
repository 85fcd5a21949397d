/*
 * Tests for calculateModelStatistics and the scene-graph queries used with it. Each test builds a
 * small tree under the fixture's empty model root, runs the statistics, and checks the counts of
 * meshes, vertices, faces, triangles, materials, textures, skeletons, bones and animations, along
 * with the model's dimensions. Other cases check that a recorded-materials lookup takes precedence
 * over the current materials, and that a reader's own animations replace the counted ones. The
 * last checks cover detectRigging and nodeTreeHasDeformationOrAnimation.
 */
#include <gtest/gtest.h>

#include "import/fbx/fbx_animation_player.h"
#include "platform/scene/morpher.h"
#include "platform/scene/scene_graph_queries.h"
#include "platform/scene/skinner.h"
#include "scene/model_statistics.h"
#include "scene_controller_test_fixture.h"
#include "support/program_road_loading.h"

namespace orvanel {
namespace {

using ModelStatisticsTest = SceneControllerTest;

// The statistics of the model under `root`, with the geometries' current materials.
ModelInfo statisticsOf(const std::shared_ptr<sg::Node>& root, const std::string& id = "ID") {
  // With no reader statistics and a null lookup, materials are read from each geometry as it is
  // now, and animations come only from the nodes.
  return calculateModelStatistics({root}, std::nullopt, id, nullptr).info;
}

// One diffuse image, given by name only, so each use of this material adds exactly one texture to
// the counts below.
std::shared_ptr<sg::Material> imageMaterial() {
  auto material = sg::Material::make();
  material->diffuse.contents = sg::MaterialImage{nullptr, std::string("wood.png")};
  return material;
}

TEST_F(ModelStatisticsTest, CountsTheGeometryOfACube) {
  auto root = emptyModelRoot();
  auto cube = box();
  cube->geometry()->setMaterials({imageMaterial()});
  root->addChild(cube);
  ModelInfo info = statisticsOf(root);
  EXPECT_EQ(info.meshCount, 1);
  // The expected 24 vertices and 12 faces fit a box whose six sides each have their own four
  // corners (6 × 4) and two triangles (6 × 2).
  EXPECT_EQ(info.vertexCount, 24);
  EXPECT_EQ(info.faceCount, 12);
  EXPECT_EQ(info.triangleCount, 12);
  EXPECT_EQ(info.materialCount, 1);
  EXPECT_EQ(info.textureCount, 1);
  EXPECT_EQ(info.dimensions, (ModelDimensions{1, 1, 1}));

  // A second vertex source does not add vertices; a hidden node still counts everywhere.
  const auto& geometry = *cube->geometry();
  auto sources = geometry.sources();
  // A second vertex-semantic source whose coordinates are all 9. The count goes from 24 to 48, not
  // 72, so each geometry's vertexCount is counted once however many sources it has.
  sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3,
                                             std::vector<float>(geometry.vertexCount() * 3, 9.0f)));
  auto doubled = sg::Node::make(sg::Geometry::make(sources, geometry.elements()));
  doubled->setHidden(true);
  doubled->setPosition({5, 0, 0});
  root->addChild(doubled);
  info = statisticsOf(root);
  EXPECT_EQ(info.meshCount, 2);
  EXPECT_EQ(info.vertexCount, 48);
  // Traced: the cube spans −0.5..0.5 and the copy at x = 5 spans 4.5..5.5, giving 6 in all. Had
  // the all-9 source been measured, the box would reach 14 instead.
  EXPECT_EQ(info.dimensions.width, 6.0f);  // the first source's box, from −0.5 to 5.5
}

TEST_F(ModelStatisticsTest, ElementsAndMaterials) {
  auto root = emptyModelRoot();
  // Twelve vertices with coordinates cycling 0..4; only the counts matter here, not the positions.
  std::vector<float> positions(3 * 12, 0.0f);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    positions[i] = static_cast<float>(i % 5);
  }
  auto source = sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, positions);
  std::vector<std::uint32_t> polygonIndices;
  for (int p = 0; p < 5; ++p) {
    // Five quads reuse corners 0..3, with a count of 4 for each polygon below.
    polygonIndices.insert(polygonIndices.end(), {0, 1, 2, 3});
  }
  auto polygons =
      sg::GeometryElement::make(sg::PrimitiveType::polygon, polygonIndices, {4, 4, 4, 4, 4});
  // Four line segments. Two nodes yield 10 faces, 5 per use, so lines add no faces. The quads add
  // no triangles either.
  auto lines = sg::GeometryElement::make(sg::PrimitiveType::line, {0, 1, 1, 2, 2, 3, 3, 4});
  auto geometry = sg::Geometry::make({source}, {polygons, lines});
  auto colourAndImage = sg::Material::make();
  colourAndImage->diffuse.contents = sg::Color{1, 0, 0, 1};
  colourAndImage->emission.contents = sg::MaterialImage{nullptr, std::string("glow.png")};
  // Two materials per geometry, so two uses give 4. Only the emission image counts as a texture
  // (the colour does not), which gives one per use.
  geometry->setMaterials({colourAndImage, sg::Material::make()});
  // Two nodes share the geometry: each occurrence counts.
  root->addChild(sg::Node::make(geometry));
  root->addChild(sg::Node::make(geometry));
  ModelInfo info = statisticsOf(root);
  EXPECT_EQ(info.meshCount, 2);
  EXPECT_EQ(info.faceCount, 10);
  EXPECT_EQ(info.triangleCount, 0);
  EXPECT_EQ(info.materialCount, 4);
  EXPECT_EQ(info.textureCount, 2);

  // A material with images everywhere still counts once.
  auto everywhere = sg::Material::make();
  sg::MaterialImage image{nullptr, std::string("a.png")};
  // Six image-bearing properties on one material still count as a single texture per use, so the
  // total stays 2.
  for (auto* property : {&everywhere->diffuse, &everywhere->normal, &everywhere->roughness,
                         &everywhere->metalness, &everywhere->emission, &everywhere->transparent}) {
    property->contents = image;
  }
  geometry->setMaterials({everywhere});
  EXPECT_EQ(statisticsOf(root).textureCount, 2);
}

TEST_F(ModelStatisticsTest, StatisticsKeepTheMaterialsRecordedAtLoad) {
  loadBox();
  auto root = controller_.modelRootNodes().front();
  ModelInfo before = statisticsOf(root);
  auto geometryNode = geometryNodes({root}).front();
  const std::vector<std::shared_ptr<sg::Material>> recorded = geometryNode->geometry()->materials();
  // Two fresh materials replace the ones loaded, which changes the current material count.
  geometryNode->geometry()->setMaterials({sg::Material::make(), sg::Material::make()});
  const RecordedMaterialsLookup lookup =
      [&](const sg::Geometry& geometry) -> const std::vector<std::shared_ptr<sg::Material>>* {
    return &geometry == geometryNode->geometry().get() ? &recorded : nullptr;
  };
  EXPECT_EQ(calculateModelStatistics({root}, std::nullopt, "ID", lookup).info.materialCount,
            before.materialCount);
  EXPECT_EQ(statisticsOf(root).materialCount, 2);
}

TEST_F(ModelStatisticsTest, SkeletonsBonesAndRigging) {
  auto root = emptyModelRoot();
  auto skeleton = sg::Node::make("Hips");
  auto spine = sg::Node::make("Spine");
  auto head = sg::Node::make("Head");
  skeleton->addChild(spine);
  spine->addChild(head);
  auto inner = sg::Node::make("Hand");  // a second skeleton root below the first
  head->addChild(inner);
  inner->addChild(sg::Node::make("Finger"));
  root->addChild(skeleton);
  // Three skins: two bound to Hips and one to Hand. The 2 skeletons are the distinct roots. The 5
  // bones are the five named nodes, so Hand and Finger, which lie under both roots, count once
  // rather than 5 + 2.
  for (const auto& target : {skeleton, skeleton, inner}) {
    auto skin = box();
    auto skinner = sg::Skinner::make();
    skinner->setSkeleton(target);
    skin->setSkinner(skinner);
    root->addChild(skin);
  }
  ModelInfo info = statisticsOf(root);
  EXPECT_EQ(info.skeletonCount, 2);
  EXPECT_EQ(info.boneCount, 5);
  // Here one root is returned per skinner, so the repeated Hips root appears twice.
  EXPECT_EQ(collectSkeletonRoots({root}).size(), 3u);

  // Rigging needs a skeleton root with a child.
  testing::loadAsTheProgramDoes(controller_, directory_.writeFile("b.ply", testing::plyBox()),
                                ModelFormat::ply);
  EXPECT_FALSE(controller_.hasRigging());
  auto lonely = controller_.modelRootNodes().front();
  auto skin = box();
  auto skinner = sg::Skinner::make();
  // Binds the skin to the loaded root's first child, which the next expectation treats as
  // childless.
  skinner->setSkeleton(lonely->children().front());
  skin->setSkinner(skinner);
  lonely->addChild(skin);
  EXPECT_FALSE(detectRigging(controller_.modelRootNodes()));
  // Giving that skeleton root one child is enough for rigging to be detected.
  lonely->children().front()->addChild(sg::Node::make());
  EXPECT_TRUE(detectRigging(controller_.modelRootNodes()));
}

TEST_F(ModelStatisticsTest, NativeAnimations) {
  auto root = emptyModelRoot();
  auto arm = sg::Node::make("Arm");
  arm->addAnimation("walk", 1.5);
  arm->addAnimation("idle", 3.0);
  auto unnamed = sg::Node::make();
  unnamed->addAnimation("walk", 2.0);
  root->addChild(arm);
  root->addChild(unnamed);
  const ModelStatistics statistics =
      calculateModelStatistics({root}, std::nullopt, "UUID", nullptr);
  const ModelInfo& info = statistics.info;
  ASSERT_EQ(info.animationCount, 3);
  // Names join the node's name and the animation's name. The unnamed node appears as "Node", and
  // each animation runs from 0 to its duration.
  EXPECT_EQ(info.animations[0].name, "Arm: walk");
  EXPECT_EQ(info.animations[0].duration, 1.5);
  EXPECT_EQ(info.animations[0].endTime, 1.5);
  EXPECT_EQ(info.animations[0].startTime, 0.0);
  EXPECT_EQ(info.animations[1].name, "Arm: idle");
  EXPECT_EQ(info.animations[2].name, "Node: walk");
  // Ids begin with the instance id and "|". The two "walk" animations still get distinct ids, and
  // each is a key of nativeAnimationTargets.
  EXPECT_EQ(info.animations[0].id.rfind("UUID|", 0), 0u);
  EXPECT_NE(info.animations[0].id, info.animations[2].id);
  EXPECT_EQ(statistics.nativeAnimationTargets.count(info.animations[0].id), 1u);
}

// An FBX reader's own animations replace the counted ones, each registered under the instance's
// id with the reader's animation player.
TEST_F(ModelStatisticsTest, FbxAnimationsAreRegisteredWithTheReadersPlayer) {
  auto root = emptyModelRoot();
  import::ModelSceneStatistics fbx;
  fbx.animations.push_back(ModelAnimationInfo{"0-Take", "Take", 0.0, 2.0, 2.0, 24.0});
  fbx.animationPlayer = std::make_shared<import::fbx::FbxAnimationPlayer>(
      import::fbx::Scene{}, import::fbx::FbxBuildInputs{});
  const ModelStatistics statistics = calculateModelStatistics({root}, fbx, "UUID", nullptr);
  ASSERT_EQ(statistics.info.animations.size(), 1u);
  // The reader's id "0-Take" is prefixed with the instance id, and the reader's one animation is
  // the only one reported.
  EXPECT_EQ(statistics.info.animations[0].id, "UUID|0-Take");
  // at throws if the prefixed id was not registered, which fails the test.
  const FallbackAnimationTarget& target = statistics.fallbackAnimationTargets.at("UUID|0-Take");
  EXPECT_EQ(target.originalID, "0-Take");
  EXPECT_EQ(target.player, fbx.animationPlayer);
  EXPECT_EQ(target.info, statistics.info.animations[0]);
}

TEST_F(ModelStatisticsTest, EmptyRootAndDeformationSearch) {
  auto root = emptyModelRoot();
  root->addChild(sg::Node::make("empty"));
  ModelInfo info = statisticsOf(root);
  EXPECT_EQ(info.meshCount, 0);
  // With no geometry at all, the dimensions come out as 1 × 1 × 1 rather than zero.
  EXPECT_EQ(info.dimensions, (ModelDimensions{1, 1, 1}));

  EXPECT_FALSE(nodeTreeHasDeformationOrAnimation(*root));
  auto grandchild = sg::Node::make();
  // A morpher two levels below the root is found, so the search goes past direct children.
  grandchild->setMorpher(sg::Morpher::make());
  root->children().front()->addChild(grandchild);
  EXPECT_TRUE(nodeTreeHasDeformationOrAnimation(*root));
}

}  // namespace
}  // namespace orvanel
