/*
 * Tests how the scene controller fits its camera to model bounds and moves camera states in and
 * out. fittedCameraState gives a fitted state either for given bounds with an aspect ratio, the
 * value 1.22 passed through every call and an optional field of view, or for a viewpoint of the
 * loaded model. Loading a model places the camera and raises cameraRevision, and applyCameraState
 * does the same. currentCameraState reads the state back; while a rendered view is attached, it
 * first takes that view's point of view and target over. Fits and reads leave the revision alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/euler_angles.h"
#include "scene_controller_test_fixture.h"
#include "support/stored_rendered_view.h"

namespace orvanel {
namespace {

using CameraFitTest = SceneControllerTest;

// A cube of side 1 centred on the origin; most fits below start from it.
const ModelRenderBounds kUnitBox{glm::vec3(-0.5f), glm::vec3(0.5f)};

// With the default tolerance of 0, each component must match within 4 float ULPs
// (EXPECT_FLOAT_EQ); any other tolerance is an absolute bound.
void expectVector(const CodableVector3& actual, glm::vec3 expected, float tolerance = 0) {
  if (tolerance == 0) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
  } else {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
  }
}

TEST_F(CameraFitTest, RaisedFrontFitOfTheUnitBox) {
  // No field of view is given, so the camera's own serves, 45 on a fresh fixture; the camera sits
  // 0.35 above the centre and looks down at it, as the pitch check below shows.
  CameraState state = controller_.fittedCameraState(1.0, 1.22, std::nullopt, kUnitBox);
  EXPECT_EQ(state.position.x, 0.0f);
  EXPECT_EQ(state.position.y, 0.35f);
  EXPECT_EQ(state.position.z, 1.8793370f);
  expectVector(state.target, {0, 0, 0});
  EXPECT_NEAR(state.eulerAngles.x, -0.1841265f, 1e-7f);
  EXPECT_NEAR(state.eulerAngles.y, 0.0f, 1e-7f);
  EXPECT_NEAR(state.eulerAngles.z, 0.0f, 1e-7f);
  EXPECT_EQ(state.fieldOfView, 45.0);
  // The pitch is exactly −atan(E ÷ D).
  EXPECT_FLOAT_EQ(state.eulerAngles.x, static_cast<float>(-std::atan(0.35 / 1.8793370)));

  // A wide output: the vertical fit wins and the distance stays.
  CameraState wide = controller_.fittedCameraState(16.0 / 9.0, 1.22, std::nullopt, kUnitBox);
  // The distance is the same as at aspect 1: a wider output only adds horizontal room, so the
  // vertical extent still sets the distance.
  EXPECT_EQ(wide.position.z, 1.8793370f);
}

TEST_F(CameraFitTest, RaisedFrontFitEdgeCases) {
  struct Case {
    const char* name;
    ModelRenderBounds bounds;
    double aspect;
    float elevation, distance;
  };
  // The expected elevations fit 0.35 × max(height, 0.08 × larger horizontal extent). For the plate
  // that is max(0.1, 0.8) = 0.8 and 0.35 × 0.8 = 0.28, and its distance is ten times the unit
  // box's, as its size is. An empty box gets no elevation and a distance of 0.25 rather than zero.
  const Case cases[] = {
      // 0.08 of the larger horizontal extent beats the height.
      {"flat plate", {{-5, -0.05f, -5}, {5, 0.05f, 5}}, 1.0, 0.28f, 18.793369f},
      {"zero size", {glm::vec3(0), glm::vec3(0)}, 1.0, 0.0f, 0.25f},
  };
  for (const auto& c : cases) {
    // Here the field of view 45 is passed in, so the camera's own value plays no part.
    CameraState state = controller_.fittedCameraState(c.aspect, 1.22, 45.0, c.bounds);
    EXPECT_NEAR(state.position.y, c.elevation, 1e-6f) << c.name;
    EXPECT_NEAR(state.position.z, c.distance, 2e-6f) << c.name;
  }
  // An aspect ratio of 0 or below counts as 0.1.
  CameraState zero = controller_.fittedCameraState(0.0, 1.22, std::nullopt, kUnitBox);
  CameraState negative = controller_.fittedCameraState(-3.0, 1.22, std::nullopt, kUnitBox);
  CameraState tenth = controller_.fittedCameraState(0.1, 1.22, std::nullopt, kUnitBox);
  // Clamping makes 0 and −3 give a state equal in every field to the one for 0.1.
  EXPECT_EQ(zero, tenth);
  EXPECT_EQ(negative, tenth);
  // The camera's own field of view serves when none is given.
  controller_.cameraNode()->camera()->fieldOfView = 30.0;
  // With nullopt the fit picks up the changed value 30, so it reads the camera's field of view at
  // the time of the call.
  EXPECT_EQ(controller_.fittedCameraState(1.0, 1.22, std::nullopt, kUnitBox).fieldOfView, 30.0);
}

TEST_F(CameraFitTest, ViewpointFitsTurnTheCameraTowardsTheCentre) {
  // This overload fits to the loaded model rather than to given bounds. The expected distance d
  // equals the unit-box fit above, and these positions carry no elevation.
  loadBox();
  struct Case {
    CameraFitViewpoint viewpoint;
    glm::vec3 position, right, up;
  };
  const float d = 1.8793370f;
  const Case cases[] = {
      {CameraFitViewpoint::front, {0, 0, d}, {1, 0, 0}, {0, 1, 0}},
      {CameraFitViewpoint::back, {0, 0, -d}, {-1, 0, 0}, {0, 1, 0}},
      {CameraFitViewpoint::left, {-d, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {CameraFitViewpoint::right, {d, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {CameraFitViewpoint::top, {0, d, 0}, {1, 0, 0}, {0, 0, -1}},
      {CameraFitViewpoint::bottom, {0, -d, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    CameraState state = controller_.fittedCameraState(c.viewpoint, 1.0, 1.22, 45.0);
    SCOPED_TRACE(std::string(rawValue(c.viewpoint)));
    expectVector(state.position, c.position);
    expectVector(state.target, {0, 0, 0});
    // The Euler angles are turned back into a rotation so the camera's local x and y can be
    // compared with the expected right and up. For top and bottom the line of sight runs along
    // world y, so up falls on −z or +z instead.
    glm::dquat q = sg::quaternionFromEulerAngles(
        glm::dvec3(state.eulerAngles.x, state.eulerAngles.y, state.eulerAngles.z));
    glm::dvec3 right = q * glm::dvec3(1, 0, 0);
    glm::dvec3 up = q * glm::dvec3(0, 1, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(right[i], c.right[i], 1e-6);
      EXPECT_NEAR(up[i], c.up[i], 1e-6);
    }
  }
}

TEST_F(CameraFitTest, PlacementAfterLoad) {
  struct Case {
    glm::dvec3 min, max;
    glm::dvec3 position;
  };
  // From the unit box to a box four units wide the expected position grows fourfold, from (0,
  // 0.35, 2.4) to (0, 1.4, 9.6), though the height stays 1; these are not the numbers
  // fittedCameraState gives for the same bounds.
  const Case cases[] = {
      {glm::dvec3(-0.5), glm::dvec3(0.5), {0, 0.35, 2.4}},
      {{-2, -0.5, -1}, {2, 0.5, 1}, {0, 1.4, 9.6}},
  };
  for (const auto& c : cases) {
    std::int64_t revision = controller_.cameraRevision();
    loadBox(c.min, c.max);
    glm::dvec3 position = controller_.cameraNode()->position();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(position[i], c.position[i], 1e-12);
    }
    EXPECT_EQ(controller_.cameraTarget(), glm::dvec3(0.0));
    // Each load has to move the revision forward, by any amount.
    EXPECT_GT(controller_.cameraRevision(), revision);
  }
}

TEST_F(CameraFitTest, AppliedStateReadsBack) {
  // The fields are position, Euler angles, target and field of view, in that order.
  CameraState state{{2, 1.5f, 4}, {-0.3f, 0.45f, 0}, {0, 0.5f, 0}, 40};
  std::int64_t revision = controller_.cameraRevision();
  controller_.applyCameraState(state);
  // Applying a state counts exactly one revision.
  EXPECT_EQ(controller_.cameraRevision(), revision + 1);
  CameraState read = controller_.currentCameraState();
  expectVector(read.position, {2, 1.5f, 4});
  // The angles are checked only to 1e-6, while position and target must match as floats.
  expectVector(read.eulerAngles, {-0.3f, 0.45f, 0}, 1e-6f);
  expectVector(read.target, {0, 0.5f, 0});
  EXPECT_EQ(read.fieldOfView, 40.0);
  // Fits and reads change nothing.
  controller_.fittedCameraState(CameraFitViewpoint::top, 1.0, 1.22, std::nullopt);
  EXPECT_EQ(controller_.cameraRevision(), revision + 1);
}

TEST_F(CameraFitTest, AttachedViewIsSteeredByAppliedStatesAndReadBackFirst) {
  auto view = std::make_shared<testing::StoredRenderedView>();
  controller_.setRenderedView(view);
  const CameraState state{{2, 1.5f, 4}, {-0.3f, 0.45f, 0}, {0, 0.5f, 0}, 40};
  controller_.applyCameraState(state);
  // With a view attached, applying a state makes the controller's camera node the view's point of
  // view and hands the view the target.
  EXPECT_EQ(view->pointOfView(), controller_.cameraNode());
  EXPECT_EQ(view->cameraControllerTarget(), glm::dvec3(0, 0.5f, 0));
  expectVector(controller_.currentCameraState().position, {2, 1.5f, 4});

  // The user orbits in the view: its own camera node and controller target lead, and the read
  // takes them over (the camera node gets the whole transform) without counting a revision.
  auto orbit = sg::Node::make();
  orbit->setPosition({-3, 2, 1});
  orbit->setEulerAngles({0.2, -0.7, 0.1});
  orbit->setScale({1, 1, 1});
  view->setPointOfView(orbit);
  view->setCameraControllerTarget({1, 0.25, -1});
  const std::int64_t revision = controller_.cameraRevision();
  const CameraState read = controller_.currentCameraState();
  expectVector(read.position, {-3, 2, 1});
  expectVector(read.eulerAngles, {0.2f, -0.7f, 0.1f}, 1e-6f);
  expectVector(read.target, {1, 0.25f, -1});
  EXPECT_EQ(read.fieldOfView, 40.0);
  // The camera node takes the orbit node's whole transform, not only the position and angles the
  // state reports.
  EXPECT_EQ(controller_.cameraNode()->transform(), orbit->transform());
  EXPECT_EQ(controller_.cameraTarget(), glm::dvec3(1, 0.25, -1));
  EXPECT_EQ(controller_.cameraRevision(), revision);

  // A view without a point of view gives only its target; the camera node stays.
  view->setPointOfView(nullptr);
  view->setCameraControllerTarget({0, 0, 0});
  controller_.cameraNode()->setPosition({0, 0, 9});
  // The target comes from the view, while the position of 9 set on the camera node survives the
  // read.
  EXPECT_EQ(controller_.currentCameraState().target, (CodableVector3{0, 0, 0}));
  EXPECT_EQ(controller_.cameraNode()->position(), glm::dvec3(0, 0, 9));

  // Once the view is gone (it is held weakly), nothing is read from or put on it.
  view.reset();
  // After the reset the weak reference is empty, so apply and read use the controller's own camera
  // and target alone.
  controller_.applyCameraState(state);
  EXPECT_EQ(controller_.currentCameraState().target, state.target);
}

}  // namespace
}  // namespace orvanel
