// The interaction overlay: which handles and world axes the gizmo root holds per mode and
// target, where the gizmo stands, and the refresh after a transform change.

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "interaction_test_fixture.h"
#include "support/stored_rendered_view.h"

namespace orvanel {
namespace {

// Adds helpers that change options and mode and then rebuild, and that inspect what the gizmo root
// and its appearances hold afterwards.
class InteractionOverlayTest : public InteractionTest {
 protected:
  // Writes showsWorldAxes into a copy of the current options before it switches the mode, so the
  // single rebuildViewportOverlays call sees both changes; world axes are off unless a test asks
  // for them.
  void rebuild(ViewportInteractionMode mode, bool worldAxes = false) {
    ViewerOptions options = controller_.currentOptions();
    options.showsWorldAxes = worldAxes;
    controller_.setCurrentOptions(options);
    controller_.interaction().setMode(mode);
    controller_.rebuildViewportOverlays();
  }
  // Counts matching children instead of looking one up by name, so a repeated rebuild that
  // appended a second axes node would give 2 and fail the check for 1.
  int worldAxesCount() const {
    int count = 0;
    for (const auto& child : controller_.transformGizmo().rootNode()->children()) {
      count += child->hasName("__OrvanelWorldAxes") ? 1 : 0;
    }
    return count;
  }
  // Keeps the iteration order of appearances(), so the expected vectors below must list x, y and z
  // in that order, with the uniform scale handle last.
  std::vector<GizmoHandle> builtHandles() const {
    std::vector<GizmoHandle> handles;
    for (const auto& [handle, appearance] : controller_.transformGizmo().appearances()) {
      handles.push_back(handle);
    }
    return handles;
  }
};

TEST_F(InteractionOverlayTest, HandlesPerModeOnTheModelTarget) {
  using M = ViewportInteractionMode;
  const auto x = ViewportAxis::x, y = ViewportAxis::y, z = ViewportAxis::z;
  struct Case {
    M mode;
    std::vector<GizmoHandle> handles;
    // The number of nodes expected under the gizmo content; it is not the handle count, because
    // three handles give 6 nodes and four give 7.
    std::size_t contentChildren;
  };
  const Case cases[] = {
      {M::camera, {}, 0},
      {M::select, {}, 0},
      {M::move, {GizmoHandle::move(x), GizmoHandle::move(y), GizmoHandle::move(z)}, 6},
      {M::rotate, {GizmoHandle::rotate(x), GizmoHandle::rotate(y), GizmoHandle::rotate(z)}, 6},
      {M::scale,
       {GizmoHandle::scale(x), GizmoHandle::scale(y), GizmoHandle::scale(z),
        GizmoHandle::uniformScale()},
       7},
  };
  // A position and a yaw of 0.7 away from the origin and identity, so the placement checks can
  // tell the model's world placement apart from a default one.
  modelRoot()->setPosition({0.5, -1, 2});
  modelRoot()->setEulerAngles({0, 0.7, 0});
  for (const Case& c : cases) {
    // Failures are tagged with the mode's integer value, so the failing case can be identified.
    SCOPED_TRACE(static_cast<int>(c.mode));
    rebuild(c.mode);
    EXPECT_EQ(builtHandles(), c.handles);
    EXPECT_EQ(gizmoContent()->children().size(), c.contentChildren);
    // World axes are off, so the root is on the scene exactly when the mode built handles.
    EXPECT_EQ(gizmoAttached(), !c.handles.empty());
    if (c.handles.empty()) {
      continue;
    }
    // Content positions are stored as floats, so the model's double world position is narrowed
    // before the comparison.
    EXPECT_EQ(gizmoContent()->floatPosition(), glm::vec3(modelRoot()->worldPosition()));
    // Only the scale handles turn with the target.
    const glm::quat expected =
        c.mode == M::scale ? glm::quat(modelRoot()->worldOrientation()) : glm::quat(1, 0, 0, 0);
    // A dot product near 1 between unit quaternions means the orientations match, so move and
    // rotate stay at identity despite the 0.7 yaw.
    EXPECT_NEAR(glm::dot(gizmoContent()->floatOrientation(), expected), 1.0f, 1e-6f);
  }
  // Interaction switched off: no handles at all.
  controller_.interaction().setTransformInteractionEnabled(false);
  // With interaction enabled, move mode would build three handles here, as the move case above
  // shows.
  rebuild(M::move);
  EXPECT_TRUE(builtHandles().empty());
  EXPECT_FALSE(gizmoAttached());
}

TEST_F(InteractionOverlayTest, WorldAxesNeedAModelAndNeverDouble) {
  modelRoot()->setScale(glm::dvec3(0.1));  // smaller than 1 in every direction
  rebuild(ViewportInteractionMode::camera, true);
  // The second rebuild with the same settings must replace the axes node rather than add another
  // one.
  rebuild(ViewportInteractionMode::camera, true);
  EXPECT_TRUE(gizmoAttached());
  EXPECT_EQ(worldAxesCount(), 1);
  // Camera mode builds no handles, so the root holds only the axes and the content node stays
  // empty.
  EXPECT_TRUE(gizmoContent()->children().empty());
  // A model smaller than 1 in every direction gets axes that reach 0.75.
  auto axes = controller_.transformGizmo().rootNode()->childNode("__OrvanelWorldAxes", false);
  // The y line's box is 1.5 tall, which is twice the 0.75 reach.
  auto yLine = axes->children()[2]->children()[0]->geometryBoundingBox()->extent();
  EXPECT_NEAR(yLine.y, 1.5, 1e-6);

  // With axes off and no handles in camera mode, nothing is left to show, so the root detaches and
  // the axes node goes.
  rebuild(ViewportInteractionMode::camera, false);
  EXPECT_FALSE(gizmoAttached());
  EXPECT_EQ(worldAxesCount(), 0);

  // This controller has no model, so the requested world axes produce no overlay root under its
  // scene root.
  SceneController empty;
  ViewerOptions options;
  options.showsWorldAxes = true;
  empty.setCurrentOptions(options);
  empty.rebuildViewportOverlays();
  EXPECT_FALSE(empty.scene()->rootNode()->childNode("__OrvanelInteractionOverlay", false));
}

TEST_F(InteractionOverlayTest, PhotoModeAndCaptureSuppressionLeaveTheRootDetached) {
  controller_.setPhotoModeActive(true);
  rebuild(ViewportInteractionMode::move, true);
  // Photo mode keeps the root off the scene, even though move handles and world axes are both
  // requested.
  EXPECT_FALSE(gizmoAttached());
  controller_.setPhotoModeActive(false);
  rebuild(ViewportInteractionMode::move, true);
  EXPECT_TRUE(gizmoAttached());
  // Only inside the callback is the root detached and its content emptied.
  controller_.withSelectionOverlaySuppressedForCapture([&] {
    EXPECT_FALSE(gizmoAttached());
    EXPECT_TRUE(gizmoContent()->children().empty());
  });
  EXPECT_TRUE(gizmoAttached());
}

TEST_F(InteractionOverlayTest, ArticulationTargetGetsOnlyTheRingOfAnActiveContext) {
  const RigidArticulationBinding hinge = binding();
  // A 30-degree angle turns the pivot away from its base, so the ring's orientation check has
  // something to catch.
  ASSERT_TRUE(controller_.setRigidArticulationAngleDegrees(30.0f, id_, false));
  using M = ViewportInteractionMode;
  struct Case {
    const char* name;
    M mode;
    ModelNodePath selected;
    bool worldAxes;
    bool ring;
  };
  const Case cases[] = {
      {"move has no pivot", M::move, hinge.movingPartPaths[0], false, false},
      {"scale has no pivot", M::scale, hinge.movingPartPaths[0], false, false},
      {"move with world axes", M::move, hinge.movingPartPaths[0], true, false},
      {"rotate on a fixed part", M::rotate, hinge.fixedPartPaths[0], false, false},
      {"rotate on a moving part", M::rotate, hinge.movingPartPaths[0], false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The part is chosen before the target is set, in the same order targetArticulation uses.
    targetArticulation(c.selected);
    rebuild(c.mode, c.worldAxes);
    // World axes alone keep the root attached, even when no handle is built.
    EXPECT_EQ(gizmoAttached(), c.worldAxes || c.ring);
    if (!c.ring) {
      EXPECT_TRUE(builtHandles().empty());
      continue;
    }
    // The only handle is a y rotation ring, placed and turned like the pivot node.
    EXPECT_EQ(builtHandles(), std::vector<GizmoHandle>{GizmoHandle::rotate(ViewportAxis::y)});
    EXPECT_EQ(gizmoContent()->floatPosition(), glm::vec3(pivot()->worldPosition()));
    EXPECT_NEAR(
        glm::dot(gizmoContent()->floatOrientation(), glm::quat(pivot()->worldOrientation())), 1.0f,
        1e-6f);
  }
  // The ring follows the pivot when the angle changes.
  ASSERT_TRUE(controller_.setRigidArticulationAngleDegrees(-50.0f, id_, false));
  // There is no rebuild here: setting the angle to -50 is itself enough to turn the ring with the
  // pivot.
  EXPECT_NEAR(glm::dot(gizmoContent()->floatOrientation(), glm::quat(pivot()->worldOrientation())),
              1.0f, 1e-6f);
}

TEST_F(InteractionOverlayTest, RefreshMovesTheGizmoAndRenewsFrameAndPivotOnly) {
  // A default ViewerOptions with only showsPivot set replaces the current options, so the
  // selection frame and the pivot overlay are present.
  ViewerOptions options;
  options.showsPivot = true;
  controller_.setCurrentOptions(options);
  rebuild(ViewportInteractionMode::move);
  // Copies the child pointers, so the comparison after the refresh shows whether the handle nodes
  // were replaced.
  const auto handles = gizmoContent()->children();
  const auto frame = overlayChild("__OrvanelSelectionOverlay");
  const auto pivotAxes = overlayChild("__OrvanelPivotOverlay");
  ASSERT_TRUE(frame && pivotAxes);

  modelRoot()->setPosition({3, 0, 0});
  controller_.refreshDynamicTransformOverlays();
  EXPECT_EQ(gizmoContent()->position(), glm::dvec3(3, 0, 0));
  EXPECT_EQ(gizmoContent()->children(), handles);  // not rebuilt
  // After the refresh the selection frame is a new node, while the pivot overlay is moved to the
  // model's new position.
  EXPECT_NE(overlayChild("__OrvanelSelectionOverlay"), frame);
  EXPECT_EQ(overlayChild("__OrvanelPivotOverlay")->position(), glm::dvec3(3, 0, 0));

  // In camera mode the gizmo stays put, but frame and pivot are still renewed.
  controller_.interaction().setMode(ViewportInteractionMode::camera);
  modelRoot()->setPosition({4, 0, 0});
  const auto renewed = overlayChild("__OrvanelSelectionOverlay");
  controller_.refreshDynamicTransformOverlays();
  // The gizmo stays at 3 even though the model is now at 4.
  EXPECT_EQ(gizmoContent()->position(), glm::dvec3(3, 0, 0));
  EXPECT_NE(overlayChild("__OrvanelSelectionOverlay"), renewed);

  // Without a container, refreshing creates none.
  controller_.setCurrentOptions(ViewerOptions{SurfaceMode::textured, false, false, false, false});
  controller_.rebuildViewportOverlays();
  ASSERT_FALSE(overlayContainer());
  // showsPivot is restored without a rebuild, so the refresh below has no container to update and
  // must not make one.
  controller_.setCurrentOptions(options);
  controller_.refreshDynamicTransformOverlays();
  EXPECT_FALSE(overlayContainer());
}

TEST_F(InteractionOverlayTest, ScreenScaleFollowsTheAttachedView) {
  rebuild(ViewportInteractionMode::move);
  EXPECT_EQ(gizmoContent()->scale(), glm::dvec3(1.0));  // no view: unchanged

  auto orthographic = sg::Node::make();
  auto lens = sg::Camera::make();
  lens->usesOrthographicProjection = true;
  lens->orthographicScale = 2.5;
  orthographic->setCamera(lens);
  // The expected 0.5 is 2 × 2.5 / 740 × 74, the same form as the perspective formula below, with 2
  // × orthographicScale as the visible height.
  auto view = std::make_shared<testing::StoredRenderedView>(orthographic, 740.0);
  controller_.setRenderedView(view);
  rebuild(ViewportInteractionMode::move);
  EXPECT_FLOAT_EQ(static_cast<float>(gizmoContent()->scale().x), 0.5f);

  // A view without a point of view measures from the controller's camera node.
  auto cameraless = std::make_shared<testing::StoredRenderedView>(nullptr, 740.0);
  // This view has no camera node, so the distance is measured from controller_.cameraNode().
  controller_.setRenderedView(cameraless);
  modelRoot()->setPosition({0, 0, -6});
  controller_.refreshDynamicTransformOverlays();
  const double distance =
      glm::distance(controller_.cameraNode()->worldPosition(), modelRoot()->worldPosition());
  // The visible height at the model's distance with a 22.5-degree half angle, divided by 740 and
  // multiplied by 74.
  const double expected = 2.0 * distance * std::tan(22.5 * M_PI / 180.0) / 740.0 * 74.0;
  EXPECT_NEAR(gizmoContent()->scale().x, expected, 1e-5);

  // The view is held weakly: once gone, the scale stays.
  cameraless.reset();
  // With the view released, moving the model farther away would change the scale if it were still
  // being measured.
  modelRoot()->setPosition({0, 0.4, -16});
  controller_.refreshDynamicTransformOverlays();
  EXPECT_NEAR(gizmoContent()->scale().x, expected, 1e-5);
}

TEST_F(InteractionOverlayTest, NonFinitePlacementsAreSanitised) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  modelRoot()->setPosition({nan, 1, 2});
  rebuild(ViewportInteractionMode::scale);
  // A NaN coordinate puts the gizmo at the origin, so the NaN does not reach the content node.
  EXPECT_EQ(gizmoContent()->position(), glm::dvec3(0.0));

  modelRoot()->setPosition({1, 2, 3});
  glm::dmat4 broken = modelRoot()->transform();
  broken[0][0] = nan;  // a rotation that cannot be read
  modelRoot()->setTransform(broken);
  EXPECT_NO_THROW(controller_.refreshDynamicTransformOverlays());
  // The unreadable rotation falls back to identity, while the finite translation of 1, 2, 3 is
  // still applied.
  EXPECT_EQ(gizmoContent()->floatOrientation(), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(gizmoContent()->position(), glm::dvec3(1, 2, 3));
}

}  // namespace
}  // namespace orvanel
