#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "platform/scene/scene.h"
#include "scene/scene_controller.h"
#include "support/ply_box_writer.h"
#include "support/program_road_loading.h"
#include "support/temporary_test_directory.h"

namespace orvanel {

/// A controller with one model instance loaded from a generated PLY box; tests replace the
/// instance root's content with nodes they build.
class SceneControllerTest : public ::testing::Test {
 protected:
  void loadBox(const glm::dvec3& min = glm::dvec3(-0.5), const glm::dvec3& max = glm::dvec3(0.5)) {
    auto file = directory_.writeFile("box.ply", testing::plyBox(min, max));
    testing::loadAsTheProgramDoes(controller_, file, ModelFormat::ply);
  }

  /// Loads a box, then empties the instance root so a test can hang its own nodes there.
  std::shared_ptr<sg::Node> emptyModelRoot() {
    loadBox();
    auto root = controller_.modelRootNodes().front();
    auto children = root->children();
    for (const auto& child : children) {
      child->removeFromParent();
    }
    return root;
  }

  static std::shared_ptr<sg::Node> box(double size = 1.0, const glm::dvec3& position = {}) {
    auto node = sg::Node::make(sg::makeBox(size, size, size, 0.0));
    node->setPosition(position);
    return node;
  }

  testing::TemporaryTestDirectory directory_;
  SceneController controller_;
};

}  // namespace orvanel
