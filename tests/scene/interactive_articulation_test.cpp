// The articulation context and the interactive angle of a loaded hinged box.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "../../tools/hinged_box_glb.h"
#include "platform/fs/owned_directory.h"
#include "platform/scene/node.h"
#include "scene/scene_controller.h"
#include "support/program_road_loading.h"

namespace orvanel {
namespace {

// Writes the hinged box bytes to a temporary file, loads them into the controller, and counts both
// part presentation publications and transform-change callbacks.
class InteractiveArticulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto bytes = examples::makeHingedBoxGlb();
    // The temporary stream closes at the end of this statement, which flushes the bytes before the
    // load reads the file.
    std::ofstream(model_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    testing::loadAsTheProgramDoes(controller_, model_, ModelFormat::glb);
    id_ = *controller_.selectedModelInstanceID();
    controller_.onPartPresentationChanged = [this](const auto&, const auto&, const auto&) {
      ++published_;
    };
    controller_.onTransformChanged = [this] { ++transformChanges_; };
  }

  SceneModelEntry& entry() { return *controller_.modelEntry(id_); }
  const RigidArticulationBinding& binding() { return *entry().articulation.binding; }
  std::shared_ptr<sg::Node> node(const ModelNodePath& path) {
    return entry().parts.nodesByPath.at(path);
  }
  void select(std::optional<ModelNodePath> path) {
    entry().parts.presentation.selectedPartPath = std::move(path);
  }

  fs::OwnedDirectory folder_ = fs::OwnedDirectory::createTemporary("interactive-articulation-");
  // Initialised from folder_, which works because folder_ is declared first and members initialise
  // in declaration order.
  std::filesystem::path model_ = folder_.path() / "hinged-box.glb";
  SceneController controller_;
  std::string id_;
  int published_ = 0;
  int transformChanges_ = 0;
};

TEST_F(InteractiveArticulationTest,
       ContextNeedsTheArticulationTargetAPivotOrMovingPartAndVisibility) {
  ASSERT_TRUE(entry().articulation.binding);
  const RigidArticulationBinding hinge = binding();
  select(hinge.movingPartPaths[0]);
  // A moving part is selected, but the target is still the whole model, so there is no context
  // yet.
  EXPECT_FALSE(controller_.activeArticulationContext());  // the target is the model itself
  controller_.setTransformTarget(ViewportTransformTarget::articulation(id_));

  struct Case {
    const char* name;
    std::optional<ModelNodePath> selected;
    bool present;
  };
  // Of these selections, only the pivot and a moving part give a context.
  const Case cases[] = {
      {"pivot", hinge.pivotPath, true},
      {"moving part", hinge.movingPartPaths[0], true},
      {"fixed part", hinge.fixedPartPaths[0], false},
      {"root", hinge.rootPath, false},
      {"nothing", std::nullopt, false},
  };
  for (const Case& c : cases) {
    select(c.selected);
    const auto context = controller_.activeArticulationContext();
    EXPECT_EQ(context.has_value(), c.present) << c.name;
    if (context) {
      EXPECT_EQ(context->modelID, id_);
      EXPECT_EQ(context->pivotNode, node(hinge.pivotPath));
    }
  }
  select(hinge.movingPartPaths[0]);
  // Hiding the hinge root removes the context, and showing it again brings the context back.
  node(hinge.rootPath)->setHidden(true);
  EXPECT_FALSE(controller_.activeArticulationContext());
  node(hinge.rootPath)->setHidden(false);
  EXPECT_TRUE(controller_.activeArticulationContext());
  // A target that names another model id has no context.
  controller_.setTransformTarget(ViewportTransformTarget::articulation("other"));
  EXPECT_FALSE(controller_.activeArticulationContext());
}

TEST_F(InteractiveArticulationTest, SetterWrapsStoresTurnsAndReports) {
  const std::shared_ptr<sg::Node> pivot = node(binding().pivotPath);
  const glm::dmat4 base = pivot->transform();
  struct Case {
    float degrees;
    float stored;
  };
  // Angles wrap to the range -180 to 180, keeping the sign at the ends: 190 gives -170, 540 gives
  // 180, -540 gives -180, 720 gives 0, and NaN is stored as 0.
  const Case cases[] = {{190.0f, -170.0f},
                        {540.0f, 180.0f},
                        {-540.0f, -180.0f},
                        {720.0f, 0.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const Case& c : cases) {
    EXPECT_TRUE(controller_.setRigidArticulationAngleDegrees(c.degrees, id_, true));
    EXPECT_EQ(entry().parts.presentation.articulationAngleDegrees, c.stored) << c.degrees;
  }
  // The last case left the angle at 0, and the pivot is bitwise back at its base, not merely close
  // to it.
  EXPECT_EQ(std::memcmp(&base, &pivot->transform(), sizeof base), 0);  // back at 0: exact base

  published_ = transformChanges_ = 0;
  // With false as the last argument, the angle is published once but no transform change is
  // reported.
  EXPECT_TRUE(controller_.setRigidArticulationAngleDegrees(10.0f, id_, false));
  EXPECT_EQ(published_, 1);
  EXPECT_EQ(transformChanges_, 0);
  EXPECT_NEAR(glm::degrees(glm::angle(pivot->orientation() * glm::inverse(glm::quat_cast(base)))),
              10.0, 1e-4);
  // 370 wraps to the stored 10, so the call succeeds without publishing or reporting anything.
  EXPECT_TRUE(controller_.setRigidArticulationAngleDegrees(370.0f, id_, true));  // same angle
  EXPECT_EQ(published_, 1);
  EXPECT_EQ(transformChanges_, 0);
  EXPECT_TRUE(controller_.setRigidArticulationAngleDegrees(20.0f, id_, true));
  EXPECT_EQ(transformChanges_, 1);

  // Each of these failures returns false and leaves the stored 20 and the publication count
  // unchanged: an unknown id, a missing pivot base transform, or a validation issue in the
  // binding.
  EXPECT_FALSE(controller_.setRigidArticulationAngleDegrees(5.0f, "not loaded", true));
  entry().articulation.pivotBaseTransform.reset();
  EXPECT_FALSE(controller_.setRigidArticulationAngleDegrees(5.0f, id_, true));
  EXPECT_EQ(entry().parts.presentation.articulationAngleDegrees, 20.0f);
  entry().articulation.binding->validation.issues.push_back(
      {RigidArticulationValidationIssueCode::verificationFailed, {}});
  EXPECT_FALSE(controller_.setRigidArticulationAngleDegrees(5.0f, id_, true));
  EXPECT_EQ(published_, 2);
}

}  // namespace
}  // namespace orvanel
