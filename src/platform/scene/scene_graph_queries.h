#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// The geometry nodes under the start nodes: for each attached start node, itself when it has
/// geometry, then every descendant with geometry in walk order (hidden ones included; a node
/// under several start nodes is listed once per start node).
std::vector<std::shared_ptr<sg::Node>> geometryNodes(
    const std::vector<std::shared_ptr<sg::Node>>& startNodes);

/// The skeleton roots named by the skinners of the start nodes and their descendants, repeats
/// kept, attached or not.
std::vector<std::shared_ptr<sg::Node>> collectSkeletonRoots(
    const std::vector<std::shared_ptr<sg::Node>>& startNodes);

/// The same list with only the first occurrence of each node.
std::vector<std::shared_ptr<sg::Node>> collectUniqueSkeletonRoots(
    const std::vector<std::shared_ptr<sg::Node>>& startNodes);

/// Every skeleton root and every node below it, each counted once.
std::int64_t countUniqueBones(const std::vector<std::shared_ptr<sg::Node>>& skeletonRoots);

/// True when the node or a descendant has a skinner, a morpher or an animation key.
bool nodeTreeHasDeformationOrAnimation(sg::Node& node);

}  // namespace orvanel
