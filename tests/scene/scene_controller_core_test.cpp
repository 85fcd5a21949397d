/*
 * Tests of SceneController before any model is loaded. They cover the fixed order of the root's
 * children (two lights, the camera, the composition root), the default light and camera values,
 * the scaling of light intensity in photo mode, and the idempotence of configureCompositionRoot.
 * They also check which overlay names count as transient, and that stopping playback or starting a
 * load ends an animation player exactly once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/scene/light.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

TEST(SceneControllerCoreTest, ConstructionBuildsTheFixedNodeStructure) {
  SceneController controller;
  const auto& children = controller.scene()->rootNode()->children();
  // Order matters: ambient light, key light, camera, then the scene transform holding an empty
  // content node.
  ASSERT_EQ(children.size(), 4u);
  EXPECT_EQ(children[0], controller.ambientLightNode());
  EXPECT_EQ(children[1], controller.keyLightNode());
  EXPECT_EQ(children[2], controller.cameraNode());
  EXPECT_TRUE(children[3]->hasName("__OrvanelSceneTransform"));
  ASSERT_EQ(children[3]->children().size(), 1u);
  EXPECT_TRUE(children[3]->children()[0]->hasName("__OrvanelSceneContent"));
  EXPECT_TRUE(children[3]->children()[0]->children().empty());

  EXPECT_EQ(controller.ambientLightNode()->light()->type, sg::LightType::ambient);
  // These defaults are what photo mode scales in the next test.
  EXPECT_EQ(controller.ambientLightNode()->light()->intensity, 420.0);
  EXPECT_EQ(controller.keyLightNode()->light()->type, sg::LightType::directional);
  EXPECT_EQ(controller.keyLightNode()->light()->intensity, 900.0);

  const auto& camera = *controller.cameraNode()->camera();
  EXPECT_EQ(camera.fieldOfView, 45.0);
  EXPECT_EQ(camera.zNear, 0.001);
  EXPECT_EQ(camera.zFar, 10000.0);
  // The camera starts slightly above the origin and 4 units back along +Z.
  EXPECT_EQ(controller.cameraNode()->position(), glm::dvec3(0, 0.4, 4));
  // Looking at the origin: the local −Z axis points from (0, 0.4, 4) to the origin.
  glm::dvec3 forward = controller.cameraNode()->orientation() * glm::dvec3(0, 0, -1);
  glm::dvec3 expected = glm::normalize(glm::dvec3(0, -0.4, -4));
  EXPECT_NEAR(forward.x, expected.x, 1e-12);
  EXPECT_NEAR(forward.y, expected.y, 1e-12);
  EXPECT_NEAR(forward.z, expected.z, 1e-12);
}

TEST(SceneControllerCoreTest, PhotoModeScalesLightIntensity) {
  struct Case {
    double intensity, ambient, key;
  };
  // Ratios to 420 and 900: 5 → 2, 0.1 → 0.2 and 1.3 → 1.3. The requested intensity is therefore
  // kept within 0.2..2 before it multiplies both lights.
  const Case cases[] = {{5, 840, 1800}, {0.1, 84, 180}, {1.3, 546, 1170}};
  for (const auto& c : cases) {
    SceneController controller;
    PhotoModeOptions options;
    options.lightIntensity = c.intensity;
    controller.setCurrentPhotoOptions(options);
    controller.setPhotoModeActive(true);
    // The options are set and photo mode switched on before the lights are added, and the lights
    // take their intensity from those settings.
    controller.addDefaultLights();
    EXPECT_DOUBLE_EQ(controller.ambientLightNode()->light()->intensity, c.ambient) << c.intensity;
    EXPECT_DOUBLE_EQ(controller.keyLightNode()->light()->intensity, c.key) << c.intensity;
  }
}

TEST(SceneControllerCoreTest, CompositionRootIsReplacedNotDuplicated) {
  SceneController controller;
  controller.configureCompositionRoot();
  // A second call replaces the transform rather than adding one, so the root holds one transform
  // with one content child.
  controller.configureCompositionRoot();
  int transforms = 0;
  for (const auto& child : controller.scene()->rootNode()->children()) {
    transforms += child->hasName("__OrvanelSceneTransform") ? 1 : 0;
  }
  EXPECT_EQ(transforms, 1);
  EXPECT_EQ(controller.sceneTransformNode()->children().size(), 1u);
}

TEST(SceneControllerCoreTest, TransientCaptureOverlaysAreRecognisedByName) {
  struct Case {
    std::optional<std::string> name;
    bool transient;
  };
  // Only the selection and interaction overlays count. The pivot overlay, a name with another
  // prefix, and a missing name do not.
  const Case cases[] = {{"__OrvanelSelectionOverlay", true},
                        {"__OrvanelInteractionOverlay", true},
                        {"__OrvanelPivotOverlay", false},
                        {"__QuillmereOverlay", false},
                        {std::nullopt, false}};
  for (const auto& c : cases) {
    auto node = sg::Node::make();
    node->setName(c.name);
    EXPECT_EQ(SceneController::isTransientCaptureOverlay(*node), c.transient)
        << c.name.value_or("(none)");
  }
}

class CountingPlayer : public SceneAnimationPlayer {
 public:
  // Counts stop calls, so the tests can show that the player is stopped exactly once per ended
  // playback.
  void stop() override { ++stops; }
  int stops = 0;
};

// Fills every field expectNoPlayback checks except activeFallbackAnimationPlayer, so an empty
// result shows stopAnimation cleared them.
AnimationPlaybackState runningPlayback(std::shared_ptr<SceneAnimationPlayer> player) {
  AnimationPlaybackState playback;
  playback.activeAnimationPlayer = std::move(player);
  playback.fallbackAnimationTimer = FallbackAnimationTimer{};
  playback.activeFallbackAnimationID = "0-Take 001";
  playback.activeFallbackOriginalAnimationID = "Take 001";
  playback.activeFallbackAnimationInfo = ModelAnimationInfo{"0-Take 001", "Take 001", 0, 2, 2, 30};
  playback.fallbackAnimationStartedAt = std::chrono::steady_clock::now();
  return playback;
}

void expectNoPlayback(const AnimationPlaybackState& playback) {
  EXPECT_FALSE(playback.activeAnimationPlayer);
  EXPECT_FALSE(playback.fallbackAnimationTimer);
  EXPECT_FALSE(playback.activeFallbackAnimationID);
  EXPECT_FALSE(playback.activeFallbackOriginalAnimationID);
  EXPECT_FALSE(playback.activeFallbackAnimationPlayer);
  EXPECT_FALSE(playback.activeFallbackAnimationInfo);
  EXPECT_FALSE(playback.fallbackAnimationStartedAt);
}

TEST(SceneControllerCoreTest, StopAnimationEndsThePlaybackOnce) {
  SceneController controller;
  expectNoPlayback(controller.animationPlayback());
  controller.stopAnimation();  // nothing plays: nothing to do
  expectNoPlayback(controller.animationPlayback());

  auto player = std::make_shared<CountingPlayer>();
  controller.setAnimationPlayback(runningPlayback(player));
  controller.stopAnimation();
  EXPECT_EQ(player->stops, 1);
  expectNoPlayback(controller.animationPlayback());
  // The playback is already cleared, so a second stop does not reach the player.
  controller.stopAnimation();
  EXPECT_EQ(player->stops, 1);

  // A load stops the playback first, also when the loader then fails.
  controller.setAnimationPlayback(runningPlayback(player));
  // The missing file makes the load throw. Even so, the player has been stopped (count 2) and the
  // playback cleared.
  EXPECT_ANY_THROW(controller.loadScene("/nonexistent/model.ply", {}, ModelFormat::ply));
  EXPECT_EQ(player->stops, 2);
  expectNoPlayback(controller.animationPlayback());
}

}  // namespace
}  // namespace orvanel
