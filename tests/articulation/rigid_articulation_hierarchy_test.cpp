// The hierarchy validator and structural inference on small scenes, one change at a time.

#include <functional>

#include <gtest/gtest.h>

#include "articulation/rigid_articulation_hierarchy_validator.h"
#include "articulation/structural_articulation_inference.h"
#include "hinge_scene_fixture.h"

namespace orvanel {
namespace {

using testing::hingeDescriptor;
using testing::HingeScene;
using testing::partNode;

struct ShapeCase {
  const char* name;
  std::function<void(HingeScene&, RigidArticulationDescriptor&)> change;
  bool matches;
};

TEST(RigidArticulationHierarchyValidatorTest, EachConditionRefusesOnItsOwn) {
  const ShapeCase cases[] = {
      {"the hinge as built", [](HingeScene&, RigidArticulationDescriptor&) {}, true},
      {"with pivot part Lid",
       [](HingeScene&, RigidArticulationDescriptor& d) { d.pivotPartNodeName = "Lid"; }, true},
      {"root name in other case",
       [](HingeScene&, RigidArticulationDescriptor& d) { d.rootNodeName = "boxroot"; }, false},
      {"second Base elsewhere",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         s.lid->addChild(partNode("Base", false));
       },
       false},
      {"unused repeated name without geometry",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         s.instance->addChild(partNode("Spare", false));
         s.instance->addChild(partNode("Spare", false));
       },
       true},
      {"root below another part",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         auto outer = partNode("Outer", false);
         s.root->removeFromParent();
         outer->addChild(s.root);
         s.instance->addChild(outer);
       },
       false},
      {"pivot with geometry",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         s.pivot->setGeometry(sg::makeBox(1, 1, 1, 0));
       },
       false},
      {"root with geometry",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         s.root->setGeometry(sg::makeBox(1, 1, 1, 0));
       },
       false},
      {"unlisted empty child of the root",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         s.root->addChild(partNode("Empty", false));
       },
       false},
      {"unlisted empty child of the pivot",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         s.pivot->addChild(partNode("Empty", false));
       },
       false},
      {"names spelled decomposed in the model, composed in the descriptor",
       [](HingeScene& s, RigidArticulationDescriptor& d) {
         testing::renamePart(*s.lid, "Tu\xCC\x88r");
         d = hingeDescriptor({"Base"}, {"T\xC3\xBCr"});
       },
       true},
      {"a second part spelled the other way",
       [](HingeScene& s, RigidArticulationDescriptor& d) {
         testing::renamePart(*s.lid, "Tu\xCC\x88r");
         s.instance->addChild(partNode("T\xC3\xBCr", false));
         d = hingeDescriptor({"Base"}, {"T\xC3\xBCr"});
       },
       false},
      {"geometry below the moving part",
       [](HingeScene& s, RigidArticulationDescriptor&) { s.lid->addChild(partNode("Knob", true)); },
       false},
      {"geometry below the fixed part",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         s.base->addChild(partNode("Foot", true));
       },
       false},
      {"second top-level part with geometry",
       [](HingeScene& s, RigidArticulationDescriptor&) {
         s.instance->addChild(partNode("Floor", true));
       },
       false},
      {"pivot part not a moving name",
       [](HingeScene&, RigidArticulationDescriptor& d) { d.pivotPartNodeName = "Base"; }, false},
      {"fixed names repeated",
       [](HingeScene&, RigidArticulationDescriptor& d) {
         d.fixedPartNodeNames = {"Base", "Base"};
       },
       false},
      {"moving part listed as fixed",
       [](HingeScene&, RigidArticulationDescriptor& d) {
         d.fixedPartNodeNames = {"Base", "Lid"};
       },
       false},
  };
  for (const ShapeCase& c : cases) {
    HingeScene scene;
    RigidArticulationDescriptor descriptor = hingeDescriptor();
    c.change(scene, descriptor);
    EXPECT_EQ(rigidArticulationHierarchyMatchesExactly(descriptor, scene.runtime().descriptors),
              c.matches)
        << c.name;
  }
  EXPECT_FALSE(rigidArticulationHierarchyMatchesExactly(hingeDescriptor(), {}));
}

TEST(RigidArticulationHierarchyValidatorTest, EmptyHingeMatchesWithEmptyLists) {
  HingeScene scene;
  scene.base->removeFromParent();
  scene.lid->removeFromParent();
  EXPECT_TRUE(rigidArticulationHierarchyMatchesExactly(hingeDescriptor({}, {}),
                                                       scene.runtime().descriptors));
}

TEST(StructuralArticulationInferenceTest, NeutralTransformTolerances) {
  struct Case {
    const char* name;
    std::function<void(sg::Node&)> change;
    bool neutral;
  };
  const Case cases[] = {
      {"identity", [](sg::Node&) {}, true},
      {"within every tolerance",
       [](sg::Node& n) {
         n.setPosition({0.0003, 0, 0});
         n.setScale({1.0002, 1, 1});
         n.setOrientation(glm::angleAxis(0.0004, glm::dvec3(0, 1, 0)));
       },
       true},
      {"turned 0.0006 rad",
       [](sg::Node& n) { n.setOrientation(glm::angleAxis(0.0006, glm::dvec3(0, 1, 0))); }, false},
      {"moved 0.0006",
       [](sg::Node& n) {
         n.setPosition({0, 0.0006, 0});
       },
       false},
      {"not-a-number position",
       [](sg::Node& n) {
         n.setPosition({std::nan(""), 0, 0});
       },
       false},
  };
  for (const Case& c : cases) {
    auto node = sg::Node::make();
    c.change(*node);
    EXPECT_EQ(isNeutralTransform(node.get()), c.neutral) << c.name;
  }
  EXPECT_FALSE(isNeutralTransform(nullptr));
}

struct InferenceCase {
  const char* name;
  std::function<void(HingeScene&)> change;
  const char* fixed;  // null: no descriptor
  const char* moving;
};

TEST(StructuralArticulationInferenceTest, NamingRuleCases) {
  const InferenceCase cases[] = {
      {"the hinge", [](HingeScene&) {}, "Base", "Lid"},
      {"a moved second Root is filtered before counting",
       [](HingeScene& s) {
         auto other = partNode("BaseRoot", false);
         other->setPosition({0.01, 0, 0});
         s.instance->addChild(other);
       },
       "Base", "Lid"},
      {"two neutral Roots", [](HingeScene& s) { s.instance->addChild(partNode("ArmRoot", false)); },
       nullptr, nullptr},
      {"Root in other case", [](HingeScene& s) { testing::renamePart(*s.root, "BoxROOT"); },
       nullptr, nullptr},
      {"Root that is not neutral",
       [](HingeScene& s) {
         s.root->setPosition({0, 0, 1});
       },
       nullptr, nullptr},
      {"pivot with its own mesh",
       [](HingeScene& s) { s.pivot->setGeometry(sg::makeBox(1, 1, 1, 0)); }, nullptr, nullptr},
      {"pivot below a non-part node",
       [](HingeScene& s) {
         auto group = sg::Node::make("Group");
         s.pivot->removeFromParent();
         group->addChild(s.pivot);
         s.root->addChild(group);
       },
       nullptr, nullptr},
      {"two pivots", [](HingeScene& s) { s.root->addChild(partNode("DoorPivot", false)); }, nullptr,
       nullptr},
      {"no fixed parts", [](HingeScene& s) { s.base->removeFromParent(); }, nullptr, nullptr},
      {"an empty group is not fixed",
       [](HingeScene& s) { s.root->addChild(partNode("Empty", false)); }, "Base", "Lid"},
      {"two fixed parts spelled the two canonical ways are one name",
       [](HingeScene& s) {
         testing::renamePart(*s.base, "T\xC3\xBCr");
         s.root->addChild(partNode("Tu\xCC\x88r", true));
       },
       "T\xC3\xBCr", "Lid"},
      {"moving child with geometry only below it",
       [](HingeScene& s) {
         auto door = partNode("Door", false);
         door->addChild(partNode("DoorMesh", true));
         s.lid->removeFromParent();
         s.pivot->addChild(door);
       },
       "Base", "Door"},
  };
  for (const InferenceCase& c : cases) {
    HingeScene scene;
    c.change(scene);
    const auto descriptor =
        inferredRigidArticulationDescriptor(std::string(64, 'A'), scene.runtime());
    if (c.fixed == nullptr) {
      EXPECT_FALSE(descriptor) << c.name;
      continue;
    }
    ASSERT_TRUE(descriptor) << c.name;
    EXPECT_EQ(descriptor->fixedPartNodeNames, std::vector<std::string>{c.fixed}) << c.name;
    EXPECT_EQ(descriptor->movingPartNodeNames, std::vector<std::string>{c.moving}) << c.name;
    EXPECT_EQ(descriptor->modelSHA256, std::string(64, 'a'));
    EXPECT_FALSE(descriptor->pivotPartNodeName);
    EXPECT_EQ(descriptor->validation.evidence, RigidArticulationEvidence::structuralInference);
    EXPECT_TRUE(descriptor->validation.issues.empty());
  }
}

TEST(StructuralArticulationInferenceTest, NegatedIdentityRootIsNotNeutral) {
  HingeScene scene;
  scene.root->setOrientation(glm::dquat(-1.0, 0.0, 0.0, 0.0));
  EXPECT_FALSE(isNeutralTransform(scene.root.get()));
  EXPECT_FALSE(inferredRigidArticulationDescriptor(std::string(64, 'a'), scene.runtime()));
}

}  // namespace
}  // namespace orvanel
