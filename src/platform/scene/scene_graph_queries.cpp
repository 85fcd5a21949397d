#include "platform/scene/scene_graph_queries.h"

#include <unordered_set>

#include "platform/scene/node.h"

namespace orvanel {

std::vector<std::shared_ptr<sg::Node>> geometryNodes(
    const std::vector<std::shared_ptr<sg::Node>>& startNodes) {
  std::vector<std::shared_ptr<sg::Node>> result;
  for (const auto& start : startNodes) {
    if (!start || start->parent() == nullptr) {
      continue;
    }
    start->enumerateHierarchy([&](sg::Node& node, bool&) {
      if (node.geometry()) {
        result.push_back(node.shared_from_this());
      }
    });
  }
  return result;
}

std::vector<std::shared_ptr<sg::Node>> collectSkeletonRoots(
    const std::vector<std::shared_ptr<sg::Node>>& startNodes) {
  std::vector<std::shared_ptr<sg::Node>> result;
  for (const auto& start : startNodes) {
    if (!start) {
      continue;
    }
    start->enumerateHierarchy([&](sg::Node& node, bool&) {
      if (node.skinner()) {
        if (std::shared_ptr<sg::Node> skeleton = node.skinner()->skeleton()) {
          result.push_back(std::move(skeleton));
        }
      }
    });
  }
  return result;
}

std::vector<std::shared_ptr<sg::Node>> collectUniqueSkeletonRoots(
    const std::vector<std::shared_ptr<sg::Node>>& startNodes) {
  std::vector<std::shared_ptr<sg::Node>> result;
  std::unordered_set<const sg::Node*> seen;
  for (auto& root : collectSkeletonRoots(startNodes)) {
    if (seen.insert(root.get()).second) {
      result.push_back(std::move(root));
    }
  }
  return result;
}

std::int64_t countUniqueBones(const std::vector<std::shared_ptr<sg::Node>>& skeletonRoots) {
  std::unordered_set<const sg::Node*> seen;
  std::vector<const sg::Node*> stack;
  for (const auto& root : skeletonRoots) {
    stack.push_back(root.get());
    while (!stack.empty()) {
      const sg::Node* node = stack.back();
      stack.pop_back();
      if (!seen.insert(node).second) {
        continue;  // already counted: its subtree was walked then
      }
      for (const auto& child : node->children()) {
        stack.push_back(child.get());
      }
    }
  }
  return static_cast<std::int64_t>(seen.size());
}

bool nodeTreeHasDeformationOrAnimation(sg::Node& node) {
  bool found = false;
  node.enumerateHierarchy([&](sg::Node& visited, bool& stop) {
    if (visited.skinner() || visited.morpher() || visited.hasAnimations()) {
      found = true;
      stop = true;
    }
  });
  return found;
}

}  // namespace orvanel
