/*
 * Provides the default fail action of an emptiness rule and the geometry test behind it.
 */
#include "import/common/model_reader.h"

#include <vector>

#include "import/common/scene_load_error.h"
#include "platform/scene/node.h"

namespace orvanel::import {

void throwNoDrawableGeometry(const ModelLoadRequest& request) {
  throw SceneLoadError::noDrawableGeometry(request.modelPath);
}

// Walks the tree depth-first with an explicit stack, hidden nodes included, and stops at the first
// node that has a geometry.
bool containsGeometry(const sg::Node& root) {
  std::vector<const sg::Node*> pending{&root};
  while (!pending.empty()) {
    const sg::Node* node = pending.back();
    pending.pop_back();
    if (node->geometry()) {
      return true;
    }
    for (const auto& child : node->children()) {
      pending.push_back(child.get());
    }
  }
  return false;
}

}  // namespace orvanel::import
