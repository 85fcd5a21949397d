/*
 * Before each test, loads the example hinged box into a fresh controller through the program's
 * loading path and keeps the id of the selected instance, so that the helpers can reach its entry,
 * articulation binding, part nodes, pivot and root. The overlay helpers look up named nodes
 * directly under the scene root, or among the overlay container's children, and return null when a
 * node is absent. The entry and binding accessors dereference without checks, so they rely on
 * SetUp having passed its assertion.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scene/scene_controller.h"
#include "support/example_model_file.h"
#include "support/program_road_loading.h"
#include "support/temporary_test_directory.h"

namespace orvanel {

/// A controller with the example hinged box loaded (its articulation bound), for the
/// selection, drag and interaction overlay tests.
class InteractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::loadAsTheProgramDoes(controller_, testing::writeHingedBoxGlb(directory_.path()),
                                  ModelFormat::glb);
    // A single load leaves the new model selected, so its id is taken from the selection.
    id_ = *controller_.selectedModelInstanceID();
    ASSERT_TRUE(entry().articulation.binding);
  }

  SceneModelEntry& entry() { return *controller_.modelEntry(id_); }
  const RigidArticulationBinding& binding() { return *entry().articulation.binding; }
  std::shared_ptr<sg::Node> node(const ModelNodePath& path) {
    // at() throws for a path that the entry's part map does not hold.
    return entry().parts.nodesByPath.at(path);
  }
  std::shared_ptr<sg::Node> pivot() { return node(binding().pivotPath); }
  std::shared_ptr<sg::Node> modelRoot() { return entry().rootNode; }

  /// Makes the articulation the target with `part` selected, as an embedding viewer does.
  void targetArticulation(const ModelNodePath& part) {
    entry().parts.presentation.selectedPartPath = part;
    controller_.setTransformTarget(ViewportTransformTarget::articulation(id_));
  }

  std::shared_ptr<sg::Node> childOfSceneRoot(const std::string& name) const {
    return controller_.scene()->rootNode()->childNode(name, false);
  }
  std::shared_ptr<sg::Node> overlayContainer() const {
    return childOfSceneRoot("__QuillmereOverlay");
  }
  std::shared_ptr<sg::Node> overlayChild(const std::string& name) const {
    auto container = overlayContainer();
    return container ? container->childNode(name, false) : nullptr;
  }
  bool gizmoAttached() const { return childOfSceneRoot("__OrvanelInteractionOverlay") != nullptr; }
  const std::shared_ptr<sg::Node>& gizmoContent() const {
    return controller_.transformGizmo().contentNode();
  }

  // A bitwise comparison, stricter than equality: 0 and -0 differ, and NaN payloads are compared
  // too.
  static bool sameBits(const glm::dmat4& a, const glm::dmat4& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }

  testing::TemporaryTestDirectory directory_;
  // Members are destroyed in reverse order, so the controller goes before the temporary directory
  // its model was loaded from.
  SceneController controller_;
  std::string id_;
};

}  // namespace orvanel
