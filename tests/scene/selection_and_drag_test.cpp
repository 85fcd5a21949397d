// Selecting model instances, cancelling gizmo drags, and the world pivot and orientation of
// each kind of transform target.

#include <limits>

#include <gtest/gtest.h>

#include "interaction_test_fixture.h"

namespace orvanel {
namespace {

class SelectionTest : public InteractionTest {
 protected:
  // The selection frame node currently shown: a new node after every rebuild or refresh.
  std::shared_ptr<sg::Node> frame() const { return overlayChild("__OrvanelSelectionOverlay"); }

  ActiveTransformDragState drag(ViewportTransformTarget target) {
    ActiveTransformDragState state;
    state.session.id = "DRAG";
    state.session.target = std::move(target);
    state.session.handle = GizmoHandle::move(ViewportAxis::x);
    return state;
  }
};

TEST_F(SelectionTest, SelectingWhatIsSelectedChangesNothing) {
  const auto shown = frame();
  ASSERT_TRUE(shown);
  controller_.setIncludesSelectionOverlayForCurrentOptions(false);
  controller_.selectModelInstance(id_);
  EXPECT_EQ(frame(), shown);  // nothing rebuilt
  EXPECT_FALSE(controller_.includesSelectionOverlayForCurrentOptions());

  // An id without an entry is the same as none: it clears the selection, then changes nothing.
  for (const std::optional<std::string>& id :
       {std::optional<std::string>("NOT-LOADED"), std::optional<std::string>()}) {
    controller_.selectModelInstance(id_);
    controller_.setIncludesSelectionOverlayForCurrentOptions(false);
    controller_.selectModelInstance(id);
    EXPECT_FALSE(controller_.selectedModelInstanceID());
    EXPECT_FALSE(controller_.transformTarget());
    EXPECT_TRUE(controller_.includesSelectionOverlayForCurrentOptions());
    const auto cleared = frame();
    controller_.setIncludesSelectionOverlayForCurrentOptions(false);
    controller_.selectModelInstance(id);
    EXPECT_EQ(frame(), cleared);
    EXPECT_FALSE(controller_.includesSelectionOverlayForCurrentOptions());
  }
}

TEST_F(SelectionTest, SelectingAgainRetargetsTheModelFromSceneOrArticulation) {
  for (const ViewportTransformTarget& other :
       {ViewportTransformTarget::scene(), ViewportTransformTarget::articulation(id_)}) {
    controller_.setTransformTarget(other);
    controller_.setIncludesSelectionOverlayForCurrentOptions(false);
    const auto before = frame();
    controller_.selectModelInstance(id_);
    EXPECT_EQ(controller_.transformTarget(), ViewportTransformTarget::model(id_));
    EXPECT_TRUE(controller_.includesSelectionOverlayForCurrentOptions());
    EXPECT_NE(frame(), before);  // rebuilt
  }
}

TEST_F(SelectionTest, CancellingWithoutADragDoesNothing) {
  const auto shown = frame();
  modelRoot()->setPosition({5, 0, 0});
  controller_.cancelTransformDrag();
  EXPECT_EQ(frame(), shown);  // not even a refresh
  EXPECT_EQ(modelRoot()->position(), glm::dvec3(5, 0, 0));
}

TEST_F(SelectionTest, CancellingAModelDragRestoresTheRootBitForBit) {
  ModelTransform start;
  start.position = {0.1f, -2.3f, 4.7f};
  start.eulerAngles = {0.3f, -1.1f, 2.9f};
  start.scale = {1.5f, 0.25f, 3.0f};
  modelRoot()->setPosition({start.position.x, start.position.y, start.position.z});
  modelRoot()->setEulerAngles({start.eulerAngles.x, start.eulerAngles.y, start.eulerAngles.z});
  modelRoot()->setScale({start.scale.x, start.scale.y, start.scale.z});
  const glm::dmat4 before = modelRoot()->transform();
  const glm::dmat4 sceneBefore = controller_.sceneTransformNode()->transform();

  int notified = 0;
  controller_.onTransformChanged = [&notified] { ++notified; };
  controller_.interaction().setMode(ViewportInteractionMode::move);
  controller_.rebuildViewportOverlays();
  controller_.interaction().setFocusedGizmoAxis(ViewportAxis::y);
  ActiveTransformDragState state = drag(ViewportTransformTarget::model(id_));
  state.startingModelTransform = start;
  controller_.interaction().setActiveTransformDrag(state);
  // What the drag did meanwhile.
  modelRoot()->setTransform(glm::dmat4(2.0));
  const auto shown = frame();

  controller_.cancelTransformDrag();
  EXPECT_FALSE(controller_.interaction().activeTransformDrag());
  EXPECT_TRUE(sameBits(modelRoot()->transform(), before));
  EXPECT_TRUE(sameBits(controller_.sceneTransformNode()->transform(), sceneBefore));
  EXPECT_NE(frame(), shown);                                             // overlays refreshed
  EXPECT_EQ(gizmoContent()->position(), glm::dvec3(0.1f, -2.3f, 4.7f));  // the gizmo followed
  EXPECT_EQ(controller_.transformGizmo().hoveredHandle(), GizmoHandle::move(ViewportAxis::y));
  EXPECT_EQ(notified, 0);
}

TEST_F(SelectionTest, CancellingADragOfAVanishedModelStillRefreshesAndResetsTheGizmo) {
  controller_.interaction().setMode(ViewportInteractionMode::move);
  controller_.rebuildViewportOverlays();
  ActiveTransformDragState state = drag(ViewportTransformTarget::model("GONE"));
  state.startingModelTransform = ModelTransform::identity();
  controller_.interaction().setActiveTransformDrag(state);
  modelRoot()->setPosition({7, 0, 0});
  // The embedding viewer's drag made its handle active.
  controller_.interaction().transformGizmo().setActive(GizmoHandle::move(ViewportAxis::x));
  const auto shown = frame();

  controller_.cancelTransformDrag();
  EXPECT_EQ(modelRoot()->position(), glm::dvec3(7, 0, 0));
  EXPECT_NE(frame(), shown);
  EXPECT_FALSE(controller_.transformGizmo().activeHandle());
  EXPECT_FALSE(controller_.transformGizmo().hoveredHandle());
}

TEST_F(SelectionTest, CancellingASceneDragRestoresTheGroupTransformBitForBit) {
  const SceneGroupTransform group = controller_.sceneGroupTransform();
  const glm::dmat4 transformBefore = controller_.sceneTransformNode()->transform();
  const glm::dmat4 contentBefore = controller_.sceneContentNode()->transform();
  const glm::dmat4 rootBefore = modelRoot()->transform();
  controller_.setTransformTarget(ViewportTransformTarget::scene());
  ActiveTransformDragState state = drag(ViewportTransformTarget::scene());
  state.startingSceneTransform = group;
  state.startingModelTransform = ModelTransform{{9, 9, 9}, {0, 0, 0}, {1, 1, 1}};  // not read
  controller_.interaction().setActiveTransformDrag(state);
  controller_.sceneTransformNode()->setEulerAngles({0.4, 0.2, -0.3});
  controller_.sceneContentNode()->setPosition({1, 2, 3});

  controller_.cancelTransformDrag();
  EXPECT_EQ(controller_.sceneGroupTransform(), group);
  EXPECT_TRUE(sameBits(controller_.sceneTransformNode()->transform(), transformBefore));
  EXPECT_TRUE(sameBits(controller_.sceneContentNode()->transform(), contentBefore));
  EXPECT_TRUE(sameBits(modelRoot()->transform(), rootBefore));

  // A different starting group transform is taken over and applied.
  SceneGroupTransform moved = group;
  moved.translation = {1, 0, 0};
  state.startingSceneTransform = moved;
  controller_.interaction().setActiveTransformDrag(state);
  controller_.cancelTransformDrag();
  EXPECT_EQ(controller_.sceneGroupTransform(), moved);
  EXPECT_EQ(glm::vec3(controller_.sceneTransformNode()->position()),
            moved.translation + moved.pivot);
}

TEST_F(SelectionTest, CancellingAnArticulationDragRestoresOnlyTheAngle) {
  const glm::dmat4 pivotBefore = pivot()->transform();
  const glm::dmat4 rootBefore = modelRoot()->transform();
  int notified = 0;
  controller_.onTransformChanged = [&notified] { ++notified; };
  ASSERT_TRUE(controller_.setRigidArticulationAngleDegrees(25.0f, id_, false));
  const glm::dmat4 pivotAt25 = pivot()->transform();
  ASSERT_TRUE(controller_.setRigidArticulationAngleDegrees(-70.0f, id_, false));

  targetArticulation(binding().movingPartPaths[0]);
  ActiveTransformDragState state = drag(ViewportTransformTarget::articulation(id_));
  state.articulationSession = RigidArticulationSession{
      "TURN", id_, binding().pivotPath, 25.0f, RigidArticulationSession::Source::viewportRing};
  state.startingModelTransform = ModelTransform{{9, 9, 9}, {0, 0, 0}, {1, 1, 1}};  // not read
  controller_.interaction().setActiveTransformDrag(state);

  controller_.cancelTransformDrag();
  EXPECT_EQ(entry().parts.presentation.articulationAngleDegrees, 25.0f);
  EXPECT_TRUE(sameBits(pivot()->transform(), pivotAt25));
  EXPECT_TRUE(sameBits(modelRoot()->transform(), rootBefore));
  EXPECT_EQ(notified, 0);

  // Back to a drag that started at 0: the pivot's base matrix returns exactly.
  state.articulationSession->startingAngleDegrees = 0.0f;
  controller_.interaction().setActiveTransformDrag(state);
  controller_.cancelTransformDrag();
  EXPECT_TRUE(sameBits(pivot()->transform(), pivotBefore));
}

TEST_F(SelectionTest, PivotAndOrientationPerTarget) {
  modelRoot()->setPosition({1, 2, 3});
  modelRoot()->setEulerAngles({0, 0.5, 0});
  const glm::quat rootTurn(modelRoot()->worldOrientation());
  ASSERT_TRUE(controller_.setRigidArticulationAngleDegrees(40.0f, id_, false));
  const glm::quat pivotTurn(pivot()->worldOrientation());
  const glm::quat identity(1, 0, 0, 0);

  EXPECT_EQ(controller_.targetWorldPivot(), glm::vec3(modelRoot()->worldPosition()));
  EXPECT_EQ(controller_.targetWorldOrientation(ViewportTransformTarget::model(id_)), rootTurn);
  EXPECT_EQ(controller_.targetWorldOrientation(ViewportTransformTarget::model("GONE")), identity);
  EXPECT_EQ(controller_.targetWorldOrientation(ViewportTransformTarget::articulation(id_)),
            pivotTurn);
  EXPECT_NE(pivotTurn, identity);
  EXPECT_EQ(controller_.targetWorldOrientation(ViewportTransformTarget::articulation("GONE")),
            identity);

  // An articulation has an orientation but no world pivot.
  controller_.setTransformTarget(ViewportTransformTarget::articulation(id_));
  EXPECT_FALSE(controller_.targetWorldPivot());
  controller_.setTransformTarget(ViewportTransformTarget::scene());
  EXPECT_EQ(controller_.targetWorldPivot(),
            glm::vec3(controller_.sceneTransformNode()->worldPosition()));
  controller_.setTransformTarget(ViewportTransformTarget::model("GONE"));
  EXPECT_FALSE(controller_.targetWorldPivot());
  controller_.setTransformTarget(std::nullopt);
  EXPECT_FALSE(controller_.targetWorldPivot());

  // Without a binding the articulation target has the identity orientation.
  entry().articulation.binding.reset();
  EXPECT_EQ(controller_.targetWorldOrientation(ViewportTransformTarget::articulation(id_)),
            identity);
}

TEST_F(SelectionTest, FocusedHandleFollowsTheMode) {
  controller_.interaction().setFocusedGizmoAxis(ViewportAxis::z);
  struct Case {
    ViewportInteractionMode mode;
    std::optional<GizmoHandle> handle;
  };
  const Case cases[] = {
      {ViewportInteractionMode::camera, std::nullopt},
      {ViewportInteractionMode::select, std::nullopt},
      {ViewportInteractionMode::move, GizmoHandle::move(ViewportAxis::z)},
      {ViewportInteractionMode::rotate, GizmoHandle::rotate(ViewportAxis::z)},
      {ViewportInteractionMode::scale, GizmoHandle::scale(ViewportAxis::z)},
  };
  for (const Case& c : cases) {
    controller_.interaction().setMode(c.mode);
    EXPECT_EQ(controller_.interaction().focusedGizmoHandle(), c.handle) << static_cast<int>(c.mode);
  }
  controller_.interaction().setFocusedGizmoAxis(std::nullopt);
  EXPECT_FALSE(controller_.interaction().focusedGizmoHandle());
}

}  // namespace
}  // namespace orvanel
