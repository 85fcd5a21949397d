#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace orvanel::sg {

class Node;

/// Skinning data of a node: the skeleton it is bound to and its bones. Nodes are referred to
/// without ownership (the skeleton lives in the same tree, and owning links would make cycles);
/// a bone or skeleton that no longer exists reads as null. Nothing is deformed when rendering:
/// the base pose is drawn.
class Skinner {
 public:
  Skinner() = default;
  static std::shared_ptr<Skinner> make() { return std::make_shared<Skinner>(); }

  Skinner(const Skinner&) = delete;
  Skinner& operator=(const Skinner&) = delete;

  /// The root node of the skeleton, or null.
  std::shared_ptr<Node> skeleton() const { return skeleton_.lock(); }
  void setSkeleton(const std::shared_ptr<Node>& node) { skeleton_ = node; }

  std::vector<std::weak_ptr<Node>> bones;
  std::vector<glm::dmat4> boneInverseBindTransforms;

 private:
  std::weak_ptr<Node> skeleton_;
};

}  // namespace orvanel::sg
