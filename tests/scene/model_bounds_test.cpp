#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "scene/model_bounds.h"
#include "scene_controller_test_fixture.h"

namespace orvanel {
namespace {

using ModelBoundsTest = SceneControllerTest;

void expectBox(const ModelRenderBounds& bounds, glm::vec3 min, glm::vec3 max) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(bounds.min[i], min[i]) << i;
    EXPECT_FLOAT_EQ(bounds.max[i], max[i]) << i;
  }
}

TEST_F(ModelBoundsTest, EmptyAnswersForNothingCounted) {
  EXPECT_EQ(controller_.currentModelRenderBounds(),
            (ModelRenderBounds{glm::vec3(-0.5f), glm::vec3(0.5f)}));
  ModelBounds none = measureModelBounds({}, nullptr, false);
  EXPECT_EQ(none.center, glm::dvec3(0.0));
  EXPECT_EQ(none.extent, glm::dvec3(1.0));
  // A detached start node is skipped with everything below it.
  auto detached = box(4.0);
  EXPECT_EQ(measureModelBounds({detached}, nullptr, true).extent, glm::dvec3(1.0));

  // A model root removed from the scene graph is ignored although it is still listed.
  loadBox({0, 0, 0}, {4, 4, 4});
  controller_.modelRootNodes().front()->removeFromParent();
  EXPECT_EQ(controller_.currentModelRenderBounds(),
            (ModelRenderBounds{glm::vec3(-0.5f), glm::vec3(0.5f)}));
}

TEST_F(ModelBoundsTest, HiddenNodesCountOnlyWhenAsked) {
  auto root = emptyModelRoot();
  auto cube = box(2.0, {3, 0, 0});
  cube->setHidden(true);
  root->addChild(cube);
  EXPECT_EQ(measureModelBounds({root}, nullptr, false).extent, glm::dvec3(1.0));
  ModelBounds counted = measureModelBounds({root}, nullptr, true);
  EXPECT_EQ(counted.center, glm::dvec3(3, 0, 0));
  EXPECT_EQ(counted.extent, glm::dvec3(2.0));

  // Visible geometry below a hidden node without geometry does not count either.
  cube->setHidden(false);
  auto group = sg::Node::make();
  group->setHidden(true);
  root->addChild(group);
  group->addChild(box(10.0));
  EXPECT_EQ(measureModelBounds({root}, nullptr, false).extent, glm::dvec3(2.0));
}

TEST_F(ModelBoundsTest, RotatedAndSeparatedBoxes) {
  auto root = emptyModelRoot();
  auto turned = box(1.0);
  turned->setEulerAngles({0, M_PI / 4, 0});
  root->addChild(turned);
  expectBox(controller_.currentModelRenderBounds(), {-0.7071068f, -0.5f, -0.7071068f},
            {0.7071068f, 0.5f, 0.7071068f});

  turned->removeFromParent();
  root->addChild(box(1.0, {-10, 0, 0}));
  auto parent = box(1.0, {10, 0, 0});
  parent->addChild(box(1.0, {0, 5, 0}));  // a child with geometry widens the box too
  root->addChild(parent);
  expectBox(controller_.currentModelRenderBounds(), {-10.5f, -0.5f, -0.5f}, {10.5f, 5.5f, 0.5f});
}

TEST_F(ModelBoundsTest, RenderBoundsFallBackBeyondFloatRange) {
  auto root = emptyModelRoot();
  root->addChild(box(1.0, {1e39, 0, 0}));
  ModelBounds measured = measureModelBounds({root}, nullptr, false);
  // The running minimum starts at the largest float, so it stays there on x.
  EXPECT_EQ(measured.center.x, (static_cast<double>(FLT_MAX) + (1e39 + 0.5)) * 0.5);
  EXPECT_EQ(controller_.currentModelRenderBounds(),
            (ModelRenderBounds{glm::vec3(-0.5f), glm::vec3(0.5f)}));
}

}  // namespace
}  // namespace orvanel
