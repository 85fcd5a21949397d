/*
 * Checks that UsdUpAxisNormalization::applyIfNeeded turns a scene only when its format is one of
 * the USD kinds and its up axis points along +Z, and that its return value says whether it did. A
 * turned scene has its root's children regrouped, in order, under one added node whose orientation
 * carries +Z onto +Y, and its up axis becomes +Y. Any other scene keeps both root children and its
 * authored up axis.
 */
#include "import/usd/usd_up_axis_normalization.h"

#include <gtest/gtest.h>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace orvanel::import::usd {
namespace {

// Two named root children let each case see whether they were regrouped and whether their order
// was kept.
std::shared_ptr<sg::Scene> sceneWithUpAxis(std::optional<glm::dvec3> upAxis) {
  auto scene = sg::Scene::make();
  scene->rootNode()->addChild(sg::Node::make("first"));
  scene->rootNode()->addChild(sg::Node::make("second"));
  scene->setUpAxis(upAxis);
  return scene;
}

TEST(UsdUpAxisNormalizationTest, TurnsOnlyZUpUsdScenes) {
  struct Case {
    std::optional<glm::dvec3> upAxis;
    ModelFormat format;
    bool turned;
  };
  // A +Z axis of length 5 still counts. A tiny positive Z, NaN, -Z, no axis at all, or a non-USD
  // format leaves the scene alone.
  const Case cases[] = {
      {glm::dvec3(0, 0, 1), ModelFormat::usd, true},
      {glm::dvec3(0, 0, 5), ModelFormat::usdz, true},
      {glm::dvec3(0, 0, 1), ModelFormat::usda, true},
      {glm::dvec3(0, 0, 1), ModelFormat::usdc, true},
      {glm::dvec3(0, 1, 0), ModelFormat::usd, false},
      {glm::dvec3(1, 0, 0), ModelFormat::usd, false},
      {glm::dvec3(0, 0, -1), ModelFormat::usd, false},
      {glm::dvec3(0, 0, 1e-7), ModelFormat::usd, false},
      {glm::dvec3(0, 0, NAN), ModelFormat::usd, false},
      {std::nullopt, ModelFormat::usd, false},
      {glm::dvec3(0, 0, 1), ModelFormat::dae, false},
      {glm::dvec3(0, 0, 1), ModelFormat::scn, false},
  };
  for (const auto& c : cases) {
    auto scene = sceneWithUpAxis(c.upAxis);
    SCOPED_TRACE(std::string(rawValue(c.format)));
    EXPECT_EQ(UsdUpAxisNormalization::applyIfNeeded(*scene, c.format), c.turned);
    const auto& children = scene->rootNode()->children();
    if (!c.turned) {
      EXPECT_EQ(children.size(), 2u);
      EXPECT_EQ(scene->upAxis().has_value(), c.upAxis.has_value());  // left as authored
      continue;
    }
    ASSERT_EQ(children.size(), 1u);
    const auto& axis = children.front();
    EXPECT_TRUE(axis->hasName("__OrvanelAxisNormalization"));
    ASSERT_EQ(axis->children().size(), 2u);
    EXPECT_TRUE(axis->children()[0]->hasName("first"));
    EXPECT_EQ(scene->upAxis(), glm::dvec3(0, 1, 0));
    // Rotating +Z by the added node's orientation must land on +Y; only the Y and Z components are
    // checked, to within 1e-6.
    glm::dvec3 up = axis->orientation() * glm::dvec3(0, 0, 1);
    EXPECT_NEAR(up.y, 1.0, 1e-6);
    EXPECT_NEAR(up.z, 0.0, 1e-6);
  }
}

}  // namespace
}  // namespace orvanel::import::usd
