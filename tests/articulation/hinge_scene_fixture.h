#pragma once
// A small hinged model built directly as scene nodes with part metadata:
//
//   (instance root, not a part)
//   └── BoxRoot      neutral, no geometry
//       ├── Base     fixed part (box)
//       └── LidPivot at (-0.5, 1, 0), no geometry
//           └── Lid  moving part (box centred 0.5 along the pivot's X)
//
// Tests change the nodes before building the part runtime.

#include <memory>
#include <string>

#include "articulation/rigid_articulation_construction.h"
#include "parts/part_runtime_builder.h"
#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"

namespace orvanel::testing {

inline std::shared_ptr<sg::Node> partNode(const std::string& name, bool geometry) {
  static int nextID = 0;
  auto node = geometry ? sg::Node::make(sg::makeBox(1, 0.2, 1, 0)) : sg::Node::make();
  node->setName(name);
  auto metadata = sg::makeNodeMetadata();
  (*metadata)["OrvanelSourceNodeID"] = "fbx:" + std::to_string(++nextID);
  (*metadata)["OrvanelSourceNodeName"] = name;
  (*metadata)["OrvanelIsSyntheticPrimitive"] = false;
  node->setOrvanelMetadata(metadata);
  return node;
}

/// Gives a part node another name, as its loader would have recorded it.
inline void renamePart(sg::Node& node, const std::string& name) {
  node.setName(name);
  (*node.orvanelMetadata())["OrvanelSourceNodeName"] = name;
}

struct HingeScene {
  std::shared_ptr<sg::Node> instance = sg::Node::make("instance");
  std::shared_ptr<sg::Node> root = partNode("BoxRoot", false);
  std::shared_ptr<sg::Node> base = partNode("Base", true);
  std::shared_ptr<sg::Node> pivot = partNode("LidPivot", false);
  std::shared_ptr<sg::Node> lid = partNode("Lid", true);

  HingeScene() {
    instance->addChild(root);
    root->addChild(base);
    root->addChild(pivot);
    pivot->addChild(lid);
    base->setPosition({0.0, 0.5, 0.0});
    pivot->setPosition({-0.5, 1.0, 0.0});
    lid->setPosition({0.5, 0.0, 0.0});
  }

  ScenePartRuntime runtime() const {
    return buildScenePartRuntime(*instance, PartPresentationState::defaultState());
  }
};

/// The descriptor of the hinge above as inference gives it.
inline RigidArticulationDescriptor hingeDescriptor(std::vector<std::string> fixed = {"Base"},
                                                   std::vector<std::string> moving = {"Lid"}) {
  RigidArticulationDescriptor values;
  values.modelSHA256 = std::string(64, 'a');
  values.rootNodeName = "BoxRoot";
  values.pivotNodeName = "LidPivot";
  values.fixedPartNodeNames = std::move(fixed);
  values.movingPartNodeNames = std::move(moving);
  return constructRigidArticulationDescriptor(std::move(values));
}

}  // namespace orvanel::testing
