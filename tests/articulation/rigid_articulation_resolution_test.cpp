// Resolution, the physical turn test, matrix deltas and applying an angle.

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "articulation/rigid_articulation_resolution.h"
#include "hinge_scene_fixture.h"

namespace orvanel {
namespace {

using Code = RigidArticulationValidationIssueCode;
using testing::hingeDescriptor;
using testing::HingeScene;

bool sameBits(const glm::dmat4& a, const glm::dmat4& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A pivot matrix that only its own bits reproduce: turned, moved and scaled by odd amounts.
glm::dmat4 oddPivotMatrix() {
  glm::dmat4 matrix = glm::mat4_cast(glm::angleAxis(0.3, glm::normalize(glm::dvec3(0.1, 1, 0.2))));
  matrix[3] = glm::dvec4(-0.5000000001, 1.1, 0.3, 1.0);
  return matrix;
}

TEST(RigidArticulationResolutionTest, CleanHingeBindsWithSortedPathsAndRestoresThePivot) {
  HingeScene scene;
  scene.pivot->setTransform(oddPivotMatrix());
  const ScenePartRuntime runtime = scene.runtime();
  const RigidArticulationResolution result =
      resolveRigidArticulation(hingeDescriptor(), "M", runtime);
  ASSERT_TRUE(result.binding);
  EXPECT_TRUE(result.descriptor.validation.issues.empty());
  EXPECT_EQ(result.binding->descriptorFingerprint, result.descriptor.fingerprint);
  EXPECT_EQ(result.binding->modelInstanceID, "M");
  EXPECT_EQ(runtime.nodesByPath.at(result.binding->pivotPath), scene.pivot);
  EXPECT_EQ(result.binding->pivotPath.parent(), result.binding->rootPath);
  ASSERT_EQ(result.binding->movingPartPaths.size(), 1u);
  EXPECT_EQ(runtime.nodesByPath.at(result.binding->movingPartPaths[0]), scene.lid);
  EXPECT_TRUE(sameBits(scene.pivot->transform(), oddPivotMatrix()));
}

TEST(RigidArticulationResolutionTest, FailuresBecomeIssuesWithoutBinding) {
  struct Case {
    const char* name;
    std::function<void(HingeScene&, RigidArticulationDescriptor&)> change;
    std::vector<Code> issues;
  };
  const Case cases[] = {
      {"axis x",
       [](HingeScene&, RigidArticulationDescriptor& d) { d.axis = ViewportAxis::x; },
       {Code::unsupportedAxis}},
      {"fixed name twice in the model",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         s.instance->addChild(testing::partNode("Base", false));
       },
       {Code::hierarchyMismatch}},
      {"stored issue survives a clean check",
       [](HingeScene&, RigidArticulationDescriptor& d) {
         d.validation.issues = {{Code::verificationFailed, {}}};
       },
       {Code::verificationFailed}},
  };
  for (const Case& c : cases) {
    HingeScene scene;
    RigidArticulationDescriptor descriptor = hingeDescriptor();
    c.change(scene, descriptor);
    const auto result = resolveRigidArticulation(descriptor, "M", scene.runtime());
    std::vector<Code> codes;
    for (const auto& issue : result.descriptor.validation.issues)
      codes.push_back(issue.code);
    EXPECT_FALSE(result.binding) << c.name;
    EXPECT_EQ(codes, c.issues) << c.name;
    EXPECT_EQ(result.descriptor.fingerprint,
              constructRigidArticulationDescriptor(descriptor).fingerprint)
        << c.name;
  }
}

TEST(RigidArticulationResolutionTest, GeometryBelowTheMovingPartNodeMovesWithIt) {
  // The lid's mesh hangs below its part node on nodes that are no parts: one child mesh node,
  // or the two nodes a mesh of two primitives becomes.
  for (const int meshNodes : {1, 2}) {
    HingeScene scene;
    scene.lid->setGeometry(nullptr);
    for (int i = 0; i < meshNodes; ++i) {
      auto mesh = sg::Node::make(sg::makeBox(1, 0.2, 1, 0));
      mesh->setPosition({0.1 * i, 0, 0});
      scene.lid->addChild(mesh);
    }
    const ScenePartRuntime runtime = scene.runtime();
    const RigidArticulationResolution result =
        resolveRigidArticulation(hingeDescriptor(), "M", runtime);
    EXPECT_TRUE(result.binding) << meshNodes;
    EXPECT_TRUE(result.descriptor.validation.issues.empty()) << meshNodes;
    const auto moving = geometryNodes({runtime.pathsByNode.at(scene.lid.get())}, runtime);
    EXPECT_EQ(moving.size(), static_cast<std::size_t>(meshNodes));
  }
}

RigidArticulationBinding bindingOf(const HingeScene& scene, const ScenePartRuntime& runtime,
                                   const sg::Node& fixed, const sg::Node& moving) {
  RigidArticulationBinding binding;
  binding.pivotPath = runtime.pathsByNode.at(scene.pivot.get());
  binding.fixedPartPaths = {runtime.pathsByNode.at(&fixed)};
  binding.movingPartPaths = {runtime.pathsByNode.at(&moving)};
  return binding;
}

TEST(RigidArticulationVerificationTest, PhysicalTestCases) {
  struct Case {
    const char* name;
    std::function<void(HingeScene&)> change;
    bool swapRoles;  // the lid listed as fixed and the base as moving
    bool sameSide;   // the base listed as both fixed and moving: nothing moves
    bool passes;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"a hinge", [](HingeScene&) {}, false, false, true},
      {"the fixed part moves", [](HingeScene&) {}, true, false, false},
      {"nothing moves", [](HingeScene&) {}, false, true, false},
      // The exact full turn keeps geometry 3000 units from the axis in place; a full turn taken
      // from the rounded pi would leave it about 1e-3 off.
      {"far from the axis",
       [](HingeScene& s) {
         s.lid->setPosition({3000.0, 0, 0});
       },
       false, false, true},
      {"not-a-number matrices",
       [nan](HingeScene& s) {
         s.lid->setPosition({nan, 0, 0});
       },
       false, false, false},
  };
  for (const Case& c : cases) {
    HingeScene scene;
    c.change(scene);
    scene.pivot->setTransform(oddPivotMatrix());
    const ScenePartRuntime runtime = scene.runtime();
    const sg::Node& fixed = c.swapRoles ? *scene.lid : *scene.base;
    const sg::Node& moving = c.sameSide ? *scene.base : c.swapRoles ? *scene.base : *scene.lid;
    EXPECT_EQ(verifyRigidArticulation(bindingOf(scene, runtime, fixed, moving), runtime), c.passes)
        << c.name;
    EXPECT_TRUE(sameBits(scene.pivot->transform(), oddPivotMatrix())) << c.name;
  }
  HingeScene scene;
  const ScenePartRuntime runtime = scene.runtime();
  RigidArticulationBinding missingPivot = bindingOf(scene, runtime, *scene.base, *scene.lid);
  missingPivot.pivotPath = ModelNodePath::root();
  EXPECT_FALSE(verifyRigidArticulation(missingPivot, runtime));
}

TEST(RigidArticulationVerificationTest, MatrixDelta) {
  glm::mat4 shifted(1.0f);
  shifted[2][1] = 0.25f;
  glm::mat4 withNaN(1.0f);
  withNaN[0][0] = std::nanf("");
  EXPECT_EQ(matrixDelta({glm::mat4(1.0f), glm::mat4(1.0f)}, {glm::mat4(1.0f)}),
            std::numeric_limits<float>::max());
  EXPECT_EQ(matrixDelta({}, {}), 0.0f);
  EXPECT_EQ(matrixDelta({glm::mat4(1.0f), glm::mat4(1.0f)}, {glm::mat4(1.0f), shifted}), 0.25f);
  EXPECT_TRUE(std::isnan(matrixDelta({shifted, glm::mat4(1.0f)}, {glm::mat4(1.0f), withNaN})));
}

TEST(RigidArticulationAngleTest, TurnsFromTheRecordedBase) {
  HingeScene scene;
  scene.pivot->setTransform(oddPivotMatrix());
  const ScenePartRuntime runtime = scene.runtime();
  RigidArticulationState state;
  applyArticulationAngle(90.0f, state, runtime);  // no binding: nothing happens
  EXPECT_TRUE(sameBits(scene.pivot->transform(), oddPivotMatrix()));

  state.binding = resolveRigidArticulation(hingeDescriptor(), "M", runtime).binding;
  ASSERT_TRUE(state.binding);
  state.pivotBaseTransform = glm::dmat4(1.0);
  applyArticulationAngle(90.0f, state, runtime);
  const glm::dquat turned = scene.pivot->orientation();
  EXPECT_NEAR(turned.y, 0.7071068, 1e-6);
  EXPECT_NEAR(turned.w, 0.7071068, 1e-6);
  applyArticulationAngle(360.0f, state, runtime);
  EXPECT_NEAR(std::fabs(scene.pivot->orientation().w), 1.0, 1e-6);

  state.pivotBaseTransform = oddPivotMatrix();
  applyArticulationAngle(45.0f, state, runtime);
  applyArticulationAngle(0.0f, state, runtime);
  EXPECT_TRUE(sameBits(scene.pivot->transform(), oddPivotMatrix()));
}

TEST(RigidArticulationAngleTest, ATiltedPivotTurnsAboutItsOwnAxis) {
  // The pivot lies on its side, a quarter turn about x: its own y axis is the root's z axis.
  HingeScene scene;
  scene.pivot->setEulerAngles({M_PI / 2, 0, 0});
  const ScenePartRuntime runtime = scene.runtime();
  RigidArticulationState state;
  state.binding = resolveRigidArticulation(hingeDescriptor(), "M", runtime).binding;
  ASSERT_TRUE(state.binding);
  state.pivotBaseTransform = scene.pivot->transform();
  applyArticulationAngle(90.0f, state, runtime);
  // The lid, 0.5 along the pivot's x, swings about the pivot's axis to 0.5 above it; turned
  // about the root's y axis instead, it would swing to 0.5 behind it.
  const glm::dvec3 offset = scene.lid->worldPosition() - scene.pivot->worldPosition();
  EXPECT_NEAR(offset.x, 0.0, 1e-6);
  EXPECT_NEAR(offset.y, 0.5, 1e-6);
  EXPECT_NEAR(offset.z, 0.0, 1e-6);
}

}  // namespace
}  // namespace orvanel
