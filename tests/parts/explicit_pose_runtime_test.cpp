/*
 * Tests how explicit poses are resolved and applied at run time. resolvePart picks the single part
 * a selector names from parts built over synthetic node paths, and reports ambiguous or unmatched
 * selectors with candidate paths or a hint. localXYZDelta turns per-axis degrees into a
 * quaternion, and a fixture drives ExplicitPoseRuntime::apply on one real scene node to check that
 * poses replace, rather than add to, the recorded base transform. Error messages are checked word
 * for word.
 */
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "parts/addressable_logical_part.h"
#include "parts/explicit_pose_runtime.h"
#include "parts/explicit_pose_runtime_error.h"
#include "parts/rigid_local_transform_analyzer.h"
#include "platform/scene/node.h"

namespace orvanel {
namespace {

// A part whose path is the given (identifier, name) pairs; resolution never looks at nodes. The
// descriptors live as long as the test program, as a part runtime's would.
AddressableLogicalPart part(std::vector<std::pair<std::string, std::string>> path) {
  // A deque keeps earlier elements at fixed addresses when new ones are appended, so the raw
  // pointers in parts returned earlier stay valid; a vector could move them.
  static std::deque<ModelPartDescriptor> descriptors;
  std::vector<ModelNodePath::Component> components;
  for (const auto& [id, name] : path) {
    components.emplace_back(ModelNodeSourceID(id), name);
  }
  ModelPartDescriptor descriptor;
  // The descriptor takes its id and name from the last component, so each part stands for the
  // deepest node of its path.
  descriptor.sourceID = components.back().sourceID();
  descriptor.name = components.back().originalName();
  descriptor.path = ModelNodePath(std::move(components));
  descriptors.push_back(std::move(descriptor));
  return {&descriptors.back(), nullptr};
}

// Chosen so that the name Lid is shared by two siblings, the name Knob by nodes under two parents,
// and the id fbx:7 by two paths, while Box and Base are unique.
const std::vector<AddressableLogicalPart> kParts = {
    part({{"fbx:1", "Box"}}),
    part({{"fbx:1", "Box"}, {"fbx:4", "Lid"}}),
    part({{"fbx:1", "Box"}, {"fbx:5", "Lid"}}),
    part({{"fbx:10", "Base"}}),
    part({{"fbx:10", "Base"}, {"fbx:7", "Knob"}}),
    part({{"fbx:9", "Knob"}, {"fbx:7", "Knob"}}),
};

TEST(ExplicitPoseResolution, SelectorsResolveToExactlyOnePart) {
  struct Case {
    const char* selector;
    const char* resolvedPath;  // or the expected error message
  };
  // Bare names resolve as name selectors, and leading zeros in ids and paths are ignored, so
  // fbx:01/fbx:005 is fbx:1/fbx:5. A trailing space or a change of case makes a different name,
  // and a path must start at a root, so path:fbx:4 misses although fbx:4 exists. Candidates sort
  // as text, putting fbx:10 before fbx:9.
  const Case cases[] = {
      {"Box", "path:fbx:1"},
      {"name:Base", "path:fbx:10"},
      {"path:fbx:1/fbx:4", "path:fbx:1/fbx:4"},
      {"path:fbx:01/fbx:005", "path:fbx:1/fbx:5"},
      {"id:fbx:004", "path:fbx:1/fbx:4"},
      {"Lid",
       "Part name 'Lid' is ambiguous. Use one of these canonical paths: path:fbx:1/fbx:4, "
       "path:fbx:1/fbx:5."},
      {"Knob",
       "Part name 'Knob' is ambiguous. Use one of these canonical paths: path:fbx:10/fbx:7, "
       "path:fbx:9/fbx:7."},
      {"id:fbx:7",
       "Source node ID 'fbx:7' is ambiguous. Use one of these canonical paths: "
       "path:fbx:10/fbx:7, path:fbx:9/fbx:7."},
      {"Lid ",
       "Part selector 'name:Lid ' did not match an addressable logical node. Run --list-parts "
       "and use a listed selector."},
      {"path:fbx:4",
       "Part selector 'path:fbx:4' did not match an addressable logical node. Run --list-parts "
       "and use a listed selector."},
      {"lid",
       "Part selector 'name:lid' did not match an addressable logical node. Run --list-parts "
       "and use a listed selector."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    std::string outcome;
    try {
      outcome = resolvePart(ModelPartSelector::parse(c.selector), kParts).canonicalPath();
    } catch (const ExplicitPoseRuntimeError& error) {
      outcome = error.description();
    }
    EXPECT_EQ(outcome, c.resolvedPath);
  }
}

TEST(ExplicitPoseResolution, NamesCompareAndCandidatesSortAsUnicodeText) {
  // Names are equal when canonically equivalent; candidate paths are listed in the order of the
  // Unicode scalar values of their composed forms, which is not the order of their bytes.
  const std::vector<AddressableLogicalPart> parts = {
      part({{"fbx:f", "Hinge"}}),
      part({{"fbx:e\u0301", "Hinge"}}),  // composes to U+00E9, after "f"
      part({{"fbx:a", "Flap"}}),
      part({{"fbx:Z", "Flap"}}),  // upper case before lower case
      part({{"fbx:1", "Caf\u00e9"}}),
      part({{"fbx:2", "Cafe\u0301"}}),
      part({{"fbx:3", "Se\u0301ance"}}),
  };
  struct Case {
    const char* selector;
    const char* outcome;  // the resolved path or the error message
  };
  // Café with a precomposed é and with a combining accent compare equal, so name:Café matches
  // both, and Séance typed precomposed still finds the decomposed name.
  const Case cases[] = {
      {"Hinge",
       "Part name 'Hinge' is ambiguous. Use one of these canonical paths: path:fbx:f, "
       "path:fbx:e\u0301."},
      {"Flap",
       "Part name 'Flap' is ambiguous. Use one of these canonical paths: path:fbx:Z, "
       "path:fbx:a."},
      {"name:Caf\u00e9",
       "Part name 'Caf\u00e9' is ambiguous. Use one of these canonical paths: path:fbx:1, "
       "path:fbx:2."},
      {"S\u00e9ance", "path:fbx:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    std::string outcome;
    try {
      outcome = resolvePart(ModelPartSelector::parse(c.selector), parts).canonicalPath();
    } catch (const ExplicitPoseRuntimeError& error) {
      outcome = error.description();
    }
    EXPECT_EQ(outcome, c.outcome);
  }
}

TEST(ExplicitPoseResolution, DuplicatedPathsAreAmbiguousByPath) {
  // Two parts with the same path make even a path selector ambiguous; the message then uses the
  // source node ID wording and quotes the selector with its path: prefix.
  const std::vector<AddressableLogicalPart> twins = {part({{"fbx:3", "Twin"}}),
                                                     part({{"fbx:3", "Twin"}})};
  try {
    resolvePart(ModelPartSelector::parse("path:fbx:3"), twins);
    FAIL() << "no error";
  } catch (const ExplicitPoseRuntimeError& error) {
    EXPECT_EQ(error.description(),
              "Source node ID 'path:fbx:3' is ambiguous. Use one of these canonical paths: "
              "path:fbx:3, path:fbx:3.");
  }
}

TEST(ExplicitPoseResolution, LocalTurnsApplyXThenYThenZ) {
  struct Case {
    LocalRotationDegrees degrees;
    float x, y, z, w;
  };
  // cos 45°, the quaternion component for a 90-degree turn. The expected values match angles first
  // reduced into [0, 360): -90 becomes 270, giving (sin 135°, 0, 0, cos 135°) = (h, 0, 0, -h), and
  // 360 and -720 become 0, giving the identity.
  const float h = 0.70710677f;
  const Case cases[] = {
      {{90.0, std::nullopt, std::nullopt}, h, 0, 0, h},
      {{-90.0, std::nullopt, std::nullopt}, h, 0, 0, -h},
      {{std::nullopt, 180.0, std::nullopt}, 0, 1, 0, 0},
      {{360.0, -720.0, std::nullopt}, 0, 0, 0, 1},
      // q_x(90) ⊗ q_y(90).
      {{90.0, 90.0, std::nullopt}, 0.5f, 0.5f, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    const glm::quat q = ExplicitPoseRuntime::localXYZDelta(c.degrees);
    EXPECT_NEAR(q.x, c.x, 1e-6f);
    EXPECT_NEAR(q.y, c.y, 1e-6f);
    EXPECT_NEAR(q.z, c.z, 1e-6f);
    EXPECT_NEAR(q.w, c.w, 1e-6f);
  }
}

// Each factory's message quotes its argument, and format names print in upper case, so gltf
// appears as GLTF.
TEST(ExplicitPoseRuntimeError, MessagesNameTheirValues) {
  EXPECT_EQ(ExplicitPoseRuntimeError::unsupportedFormat(ModelFormat::gltf).description(),
            "Explicit part poses require a hierarchy-preserving FBX or GLB model; got GLTF.");
  EXPECT_EQ(ExplicitPoseRuntimeError::duplicateResolvedNode("open", "path:fbx:2").description(),
            "Pose 'open' resolves more than one rotation to 'path:fbx:2'. Specify each node only "
            "once per pose.");
  EXPECT_EQ(ExplicitPoseRuntimeError::invalidPoseIndex(-1).description(),
            "Pose index -1 is out of range.");
  EXPECT_EQ(ExplicitPoseRuntimeError::authoredHierarchyUnavailable("path:fbx:3").description(),
            "Part 'path:fbx:3' does not belong to a hierarchy-preserving FBX or GLB import.");
}

}  // namespace
}  // namespace orvanel

namespace orvanel {
namespace {

// One node posed by three poses: x = 90, a whole turn about y, and nothing.
class ExplicitPoseRuntimeApplyTest : public ::testing::Test {
 protected:
  // The base transform holds a translation, a 0.3 radian turn about y and a uniform scale of 2, so
  // a correct pose must keep the translation and the scale and change only the orientation.
  void SetUp() override {
    node_ = sg::Node::make("Lid");
    glm::dmat4 base = glm::translate(glm::dmat4(1.0), glm::dvec3(0.1, 2.0, -3.3));
    base = glm::rotate(base, 0.3, glm::dvec3(0, 1, 0));
    base = glm::scale(base, glm::dvec3(2.0, 2.0, 2.0));
    node_->setTransform(base);
    original_ = node_->transform();
    // The base state carries the node, its single-precision transform, the double-precision
    // original and the decomposition; decompose yields an optional, and this matrix, built from
    // translation, rotation and uniform scale, is expected to split.
    const glm::mat4 single = node_->floatTransform();
    std::vector<ExplicitPoseRuntime::BaseNodeState> states = {
        {node_, single, original_, *RigidLocalTransformAnalyzer::decompose(single)}};
    const ModelPartSelector lid = ModelPartSelector::parse("path:fbx:4");
    // Each pose lists pairs of a base state index and a rotation, and index 0 is the single node.
    // Pose 1 turns -720 degrees about y and 0 about z, all whole turns, and pose 2 is empty.
    std::vector<std::vector<ExplicitPoseRuntime::ResolvedRotation>> poses = {
        {{0, ModelPartRotation{lid, LocalRotationDegrees{90.0, std::nullopt, std::nullopt}}}},
        {{0, ModelPartRotation{lid, LocalRotationDegrees{std::nullopt, -720.0, 0.0}}}},
        {},
    };
    runtime_.emplace(std::move(states), std::move(poses));
  }

  std::shared_ptr<sg::Node> node_;
  glm::dmat4 original_{1.0};
  // Optional because the runtime is built in SetUp, after the fixture itself has been constructed.
  std::optional<ExplicitPoseRuntime> runtime_;
};

TEST_F(ExplicitPoseRuntimeApplyTest, PosesTurnAboutTheLocalAxisAndNeverAccumulate) {
  runtime_->apply(0);
  const glm::mat4 turned = node_->floatTransform();
  const auto split = RigidLocalTransformAnalyzer::decompose(turned);
  ASSERT_TRUE(split);
  // The x turn is multiplied on the right of the base orientation, which makes it a turn about the
  // node's own x axis rather than its parent's.
  const glm::quat expected = runtime_->baseStates()[0].decomposition.orientation *
                             glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
  // q and -q are the same rotation, so an absolute dot product near 1 compares orientations
  // whatever their sign.
  EXPECT_NEAR(std::fabs(glm::dot(split->orientation, expected)), 1.0f, 1e-5f);
  // Translation and scale are compared separately to show the turn changed neither.
  EXPECT_EQ(glm::vec3(turned[3]), glm::vec3(glm::mat4(original_)[3]));
  EXPECT_NEAR(split->scale.y, 2.0f, 1e-5f);

  // Whole turns and empty poses leave the recorded transform bit for bit.
  runtime_->apply(1);
  EXPECT_EQ(node_->transform(), original_);
  // Applying pose 0 before each check shows every apply starts from the recorded base: if turns
  // accumulated, pose 1 or 2 after pose 0 would leave its 90-degree x turn in place.
  runtime_->apply(0);
  runtime_->apply(2);
  EXPECT_EQ(node_->transform(), original_);
  runtime_->apply(0);
  runtime_->restoreBaseTransforms();
  EXPECT_EQ(node_->transform(), original_);
}

TEST_F(ExplicitPoseRuntimeApplyTest, BadIndicesChangeNothing) {
  runtime_->apply(0);
  const glm::dmat4 posed = node_->transform();
  // Covers a negative index, one past the last of the three poses, and one far out of range; each
  // throws invalidPoseIndex and leaves the pose 0 transform untouched.
  for (std::int64_t index : {-1, 3, 1000}) {
    try {
      runtime_->apply(index);
      ADD_FAILURE() << "no error for " << index;
    } catch (const ExplicitPoseRuntimeError& error) {
      EXPECT_EQ(error.kind(), ExplicitPoseRuntimeError::Kind::invalidPoseIndex);
    }
    EXPECT_EQ(node_->transform(), posed);
  }
}

}  // namespace
}  // namespace orvanel
