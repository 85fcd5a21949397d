// What an embedding viewer observing the controller hears: one notification per assignment of a
// published property, before the value is stored, in the order an operation assigns them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/scene_controller.h"
#include "support/example_model_file.h"
#include "support/program_road_loading.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

using P = PublishedProperty;

// Records each notification with the published value the controller still held at the time.
class PublishedPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registration_ = controller_.addObserver([this](PublishedProperty property) {
      heard_.push_back(property);
      valuesBefore_.push_back(describe(property));
    });
  }

  std::string describe(PublishedProperty property) const {
    switch (property) {
      case P::cameraRevision:
        return std::to_string(controller_.cameraRevision());
      case P::partsRevision:
        return std::to_string(controller_.partsRevision());
      case P::selectedModelInstanceID:
        return controller_.selectedModelInstanceID().value_or("none");
      case P::transformTarget:
        return controller_.transformTarget() ? "set" : "none";
      case P::diagnostics:
        return std::to_string(controller_.diagnostics().size());
    }
    return "";
  }

  std::vector<PublishedProperty> heardDuring(const std::function<void()>& operation) {
    heard_.clear();
    valuesBefore_.clear();
    operation();
    return heard_;
  }

  void loadHingedBox() {
    testing::loadAsTheProgramDoes(controller_, testing::writeHingedBoxGlb(directory_.path()),
                                  ModelFormat::glb);
  }

  testing::TemporaryTestDirectory directory_;
  SceneController controller_;
  PublishedPropertyObservers::Registration registration_;
  std::vector<PublishedProperty> heard_;
  std::vector<std::string> valuesBefore_;
};

TEST_F(PublishedPropertiesTest, ALoadNotifiesEachAssignmentInOrder) {
  const std::vector<PublishedProperty> load = {
      // clearing the model contents
      P::diagnostics, P::selectedModelInstanceID, P::transformTarget,
      // adding the instance: the aggregate state, then the first selection
      P::diagnostics, P::selectedModelInstanceID, P::transformTarget,
      // framing the loaded model (selecting it again changes nothing and says nothing)
      P::cameraRevision};
  // The values below are read by position, so a wrong sequence stops the test here.
  ASSERT_EQ(heardDuring([&] { loadHingedBox(); }), load);
  // Observers hear before the value is stored: the clearing still saw no selection, and the
  // camera revision was still the one from before the load.
  EXPECT_EQ(valuesBefore_[1], "none");
  EXPECT_EQ(valuesBefore_[6], "0");
  EXPECT_EQ(controller_.cameraRevision(), 1);

  // A second load clears a selection that exists and announces every assignment again, although
  // the diagnostics stay empty throughout.
  const std::string first = *controller_.selectedModelInstanceID();
  ASSERT_EQ(heardDuring([&] { loadHingedBox(); }), load);
  EXPECT_EQ(valuesBefore_[1], first);
  EXPECT_EQ(valuesBefore_[3], "0");
}

TEST_F(PublishedPropertiesTest, EachOperationNotifiesOncePerAssignment) {
  loadHingedBox();
  const std::string id = *controller_.selectedModelInstanceID();
  struct Case {
    const char* name;
    std::function<void()> operation;
    std::vector<PublishedProperty> heard;
  };
  const Case cases[] = {
      {"applying a camera state",
       [&] {
         controller_.applyCameraState({{0, 1, 5}, {0, 0, 0}, {0, 0, 0}, 40});
       },
       {P::cameraRevision}},
      {"reading and fitting the camera",
       [&] {
         controller_.currentCameraState();
         controller_.fittedCameraState(CameraFitViewpoint::top, 1.0, 1.22, std::nullopt);
       },
       {}},
      {"targeting the scene",
       [&] { controller_.setTransformTarget(ViewportTransformTarget::scene()); },
       {P::transformTarget}},
      {"targeting the scene again (same value)",
       [&] { controller_.setTransformTarget(ViewportTransformTarget::scene()); },
       {P::transformTarget}},
      {"selecting the selected model with another target",
       [&] { controller_.selectModelInstance(id); },
       {P::selectedModelInstanceID, P::transformTarget}},
      {"selecting it again", [&] { controller_.selectModelInstance(id); }, {}},
      {"turning the articulation",
       [&] { EXPECT_TRUE(controller_.setRigidArticulationAngleDegrees(30.0f, id, true)); },
       {P::partsRevision}},
      {"turning it to the angle it has",
       [&] { controller_.setRigidArticulationAngleDegrees(30.0f, id, true); },
       {}},
      {"publishing for an unknown model",
       [&] { controller_.publishPartPresentationChange("unknown"); },
       {}},
      {"selecting nothing",
       [&] { controller_.selectModelInstance(std::nullopt); },
       {P::selectedModelInstanceID, P::transformTarget}},
      {"selecting nothing again", [&] { controller_.selectModelInstance(std::nullopt); }, {}},
      {"stopping playback", [&] { controller_.stopAnimation(); }, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(heardDuring(c.operation), c.heard) << c.name;
  }
}

TEST_F(PublishedPropertiesTest, RegistrationsEndWithTheirHandles) {
  std::vector<std::string> calls;
  auto first = controller_.addObserver([&](PublishedProperty) { calls.push_back("first"); });
  PublishedPropertyObservers::Registration second;
  // An observer that ends another registration during a notification: the ended one is not
  // called for that notification any more.
  auto ending = controller_.addObserver([&](PublishedProperty) {
    calls.push_back("ending");
    second.reset();
  });
  second = controller_.addObserver([&](PublishedProperty) { calls.push_back("second"); });
  controller_.applyCameraState({});
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "ending"}));

  calls.clear();
  first = PublishedPropertyObservers::Registration();  // replaced: unregistered
  { auto scoped = std::move(ending); }                 // moved out and destroyed
  controller_.applyCameraState({});
  EXPECT_TRUE(calls.empty());

  // A registration may outlive the controller it was made with.
  auto controller = std::make_unique<SceneController>();
  auto outliving = controller->addObserver([](PublishedProperty) {});
  controller.reset();
  outliving.reset();
}

}  // namespace
}  // namespace orvanel
