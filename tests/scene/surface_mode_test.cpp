#include <gtest/gtest.h>

#include "articulation/rigid_articulation_binding.h"
#include "parts/part_runtime_builder.h"
#include "platform/scene/scene_graph_queries.h"
#include "scene/scene_colors.h"
#include "scene_controller_test_fixture.h"

namespace orvanel {
namespace {

class SurfaceModeTest : public SceneControllerTest {
 protected:
  std::shared_ptr<sg::Geometry> loadedGeometry() {
    return geometryNodes(controller_.modelRootNodes()).front()->geometry();
  }
};

TEST_F(SurfaceModeTest, ModesReplaceMaterialsAndTexturedRestoresTheLoadedOnes) {
  loadBox();
  auto geometry = loadedGeometry();
  const auto loaded = geometry->materials();
  ASSERT_EQ(loaded.size(), 1u);

  struct Case {
    SurfaceMode mode;
    sg::LightingModel lighting;
    sg::FillMode fill;
    double transparency;
    bool writesDepth;
  };
  const Case cases[] = {
      {SurfaceMode::untextured, sg::LightingModel::blinn, sg::FillMode::fill, 1.0, true},
      {SurfaceMode::transparent, sg::LightingModel::blinn, sg::FillMode::fill, 0.38, false},
      {SurfaceMode::mesh, sg::LightingModel::constant, sg::FillMode::lines, 1.0, true},
  };
  for (const auto& c : cases) {
    controller_.applySurfaceMode(c.mode);
    ASSERT_EQ(geometry->materials().size(), 1u);
    const sg::Material& material = *geometry->materials().front();
    EXPECT_NE(geometry->materials().front(), loaded.front());
    EXPECT_EQ(material.lightingModel, c.lighting);
    EXPECT_EQ(material.fillMode, c.fill);
    EXPECT_EQ(material.transparency, c.transparency);
    EXPECT_EQ(material.writesToDepthBuffer, c.writesDepth);
    EXPECT_TRUE(material.isDoubleSided);
    controller_.applySurfaceMode(SurfaceMode::textured);
    EXPECT_EQ(geometry->materials(), loaded);
  }
}

TEST_F(SurfaceModeTest, EverySlotGetsItsOwnMaterialAndBareGeometryGetsOne) {
  auto root = emptyModelRoot();
  auto three = box();
  three->geometry()->setMaterials(
      {sg::Material::make(), sg::Material::make(), sg::Material::make()});
  auto bare = box();
  bare->geometry()->setMaterials({});
  root->addChild(three);
  root->addChild(bare);
  root->addChild(sg::Node::make("empty"));
  controller_.applySurfaceMode(SurfaceMode::untextured);
  const auto& materials = three->geometry()->materials();
  ASSERT_EQ(materials.size(), 3u);
  EXPECT_NE(materials[0], materials[1]);
  EXPECT_NE(materials[1], materials[2]);
  EXPECT_EQ(materials[0]->diffuse.contents, materials[2]->diffuse.contents);
  EXPECT_EQ(bare->geometry()->materials().size(), 1u);
  // Lights and the camera never get geometry.
  EXPECT_FALSE(controller_.cameraNode()->geometry());
  EXPECT_FALSE(controller_.keyLightNode()->geometry());
}

std::shared_ptr<sg::Node> taggedPart(const std::string& id) {
  auto node = sg::Node::make(sg::makeBox(1, 1, 1, 0));
  auto metadata = sg::makeNodeMetadata();
  (*metadata)["OrvanelSourceNodeID"] = id;
  (*metadata)["OrvanelSourceNodeName"] = id;
  node->setOrvanelMetadata(metadata);
  return node;
}

ModelNodePath single(const std::string& id) {
  return ModelNodePath({ModelNodePath::Component(ModelNodeSourceID(id), id)});
}

TEST_F(SurfaceModeTest, DiagnosticColoursFollowTheArticulationRole) {
  auto root = emptyModelRoot();
  auto pivot = taggedPart("pivot");
  auto moving = taggedPart("moving");
  auto fixed = taggedPart("fixed");
  auto other = taggedPart("other");
  auto loose = sg::Node::make(sg::makeBox(1, 1, 1, 0));  // under no part
  for (const auto& node : {pivot, moving, fixed, other, loose}) {
    root->addChild(node);
  }
  root->setGeometry(sg::makeBox(1, 1, 1, 0));  // geometry on the root itself stays
  SceneModelEntry& entry = *controller_.modelEntry(*controller_.selectedModelInstanceID());
  entry.parts = controller_.makePartRuntime(*root, PartPresentationState::defaultState());
  entry.parts.presentation.showsDiagnosticColors = true;

  auto colourOf = [](const std::shared_ptr<sg::Node>& node) {
    return *node->geometry()->materials().front()->diffuse.color();
  };
  auto expectColour = [&](const std::shared_ptr<sg::Node>& node, image::NamedColor named) {
    EXPECT_EQ(colourOf(node), sceneColor(named).withAlpha(0.72));
    EXPECT_EQ(*node->geometry()->materials().front()->emission.color(),
              sceneColor(named).withAlpha(0.18));
  };

  controller_.applySurfaceMode(SurfaceMode::untextured);
  for (const auto& node : {pivot, moving, fixed, other}) {
    expectColour(node, image::NamedColor::systemRed);  // no binding: every part red
  }
  EXPECT_EQ(colourOf(loose), sceneColor(image::NamedColor::systemGray));
  EXPECT_EQ(colourOf(root), sceneColor(image::NamedColor::systemGray));

  RigidArticulationBinding binding;
  binding.pivotPath = single("pivot");
  binding.movingPartPaths = {single("moving"), single("pivot")};
  binding.fixedPartPaths = {single("fixed"), single("moving")};
  entry.articulation.binding = binding;
  controller_.applySurfaceMode(SurfaceMode::textured);
  expectColour(pivot, image::NamedColor::systemOrange);  // pivot beats moving
  expectColour(moving, image::NamedColor::systemTeal);   // moving beats fixed
  expectColour(fixed, image::NamedColor::systemIndigo);
  expectColour(other, image::NamedColor::systemRed);

  // A capture suppresses the colours and brings them back afterwards.
  ViewerOptions options;
  options.surfaceMode = SurfaceMode::untextured;
  controller_.setCurrentOptions(options);
  controller_.withSelectionOverlaySuppressedForCapture([&] {
    EXPECT_NE(colourOf(pivot), sceneColor(image::NamedColor::systemOrange).withAlpha(0.72));
    return 0;
  });
  expectColour(pivot, image::NamedColor::systemOrange);
}

}  // namespace
}  // namespace orvanel
