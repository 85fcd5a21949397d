#include "platform/scene/node.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/euler_angles.h"
#include "platform/scene/rotation_matrix.h"

namespace orvanel::sg {

namespace {

// Depth-first pre-order walk with an explicit stack. Nodes on the stack are held by shared
// pointer so that the visitor may detach them (or their parents) safely.
template <typename Visit>
void walkDescendants(const Node& start, Visit&& visit) {
  std::vector<std::shared_ptr<Node>> stack(start.children().rbegin(), start.children().rend());
  while (!stack.empty()) {
    std::shared_ptr<Node> node = std::move(stack.back());
    stack.pop_back();
    bool stop = false;
    visit(*node, stop);
    if (stop) {
      return;
    }
    const auto& children = node->children();
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
}

}  // namespace

Node::~Node() {
  // Children that only this node owns would otherwise be destroyed recursively, one stack frame
  // per level; each node is emptied of its children before it goes, so every destructor runs
  // with none. Nothing is allocated (this runs while a failed allocation unwinds, too): the
  // children lists themselves hold the work. A node that has children when taken from the list
  // swaps lists with it and is parked, its list (the rest of the work) keeping the node parked
  // before it in the free slot its own removal left.
  std::vector<std::shared_ptr<Node>> pending = std::move(children_);
  children_.clear();
  std::shared_ptr<Node> parked;
  while (!pending.empty() || parked) {
    if (pending.empty()) {
      pending.swap(parked->children_);
      std::shared_ptr<Node> previous = std::move(pending.back());
      pending.pop_back();
      parked = std::move(previous);  // destroys the emptied node
      continue;
    }
    std::shared_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    if (!node) {
      continue;
    }
    node->parent_ = nullptr;
    if (node.use_count() == 1 && !node->children_.empty()) {
      pending.swap(node->children_);
      // Room for one more without reallocating: an element was just taken from this list.
      node->children_.push_back(std::move(parked));
      parked = std::move(node);
    }
  }
}

std::shared_ptr<Node> Node::make(std::string name) {
  auto node = make();
  node->setName(std::move(name));
  return node;
}

std::shared_ptr<Node> Node::make(std::shared_ptr<Geometry> geometry) {
  auto node = make();
  node->setGeometry(std::move(geometry));
  return node;
}

// ---- Tree ---------------------------------------------------------------------------------

std::shared_ptr<Node> Node::parentNode() const {
  return parent_ ? parent_->shared_from_this() : nullptr;
}

bool Node::addChild(const std::shared_ptr<Node>& child) {
  return insertChild(child, children_.size());
}

bool Node::insertChild(const std::shared_ptr<Node>& child, std::size_t index) {
  // Only a node with children can be an ancestor of this one; leaves skip the upward walk, so
  // building a deep chain stays linear.
  if (!child || child.get() == this || (!child->children_.empty() && isDescendantOf(*child))) {
    return false;
  }
  std::shared_ptr<Node> keep = child;
  keep->removeFromParent();
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->parent_ = this;
  return true;
}

void Node::removeFromParent() {
  Node* parent = parent_;
  if (!parent) {
    return;
  }
  auto& siblings = parent->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const std::shared_ptr<Node>& n) { return n.get() == this; });
  parent_ = nullptr;
  if (it != siblings.end()) {
    // Keep this node alive until the method returns, even when the parent was its only owner.
    std::shared_ptr<Node> keep = std::move(*it);
    siblings.erase(it);
  }
}

std::vector<std::shared_ptr<Node>> Node::removeAllChildren() {
  std::vector<std::shared_ptr<Node>> children = std::move(children_);
  children_.clear();
  for (const auto& child : children) {
    child->parent_ = nullptr;
  }
  return children;
}

bool Node::isDescendantOf(const Node& ancestor) const {
  for (const Node* p = parent_; p; p = p->parent_) {
    if (p == &ancestor) {
      return true;
    }
  }
  return false;
}

void Node::enumerateChildNodes(const std::function<void(Node&, bool& stop)>& visit) {
  walkDescendants(*this, visit);
}

void Node::enumerateHierarchy(const std::function<void(Node&, bool& stop)>& visit) {
  bool stop = false;
  visit(*this, stop);
  if (!stop) {
    walkDescendants(*this, visit);
  }
}

std::vector<std::shared_ptr<Node>> Node::childNodes(
    const std::function<bool(const Node&)>& test) const {
  std::vector<std::shared_ptr<Node>> result;
  walkDescendants(*this, [&](Node& node, bool&) {
    if (test(node)) {
      result.push_back(node.shared_from_this());
    }
  });
  return result;
}

std::shared_ptr<Node> Node::childNode(const std::string& name, bool recursively) const {
  if (!recursively) {
    for (const auto& child : children_) {
      if (child->hasName(name)) {
        return child;
      }
    }
    return nullptr;
  }
  std::shared_ptr<Node> found;
  walkDescendants(*this, [&](Node& node, bool& stop) {
    if (node.hasName(name)) {
      found = node.shared_from_this();
      stop = true;
    }
  });
  return found;
}

void Node::copyStateFrom(const Node& other) {
  name_ = other.name_;
  transform_ = other.transform_;
  position_ = other.position_;
  orientation_ = other.orientation_;
  scale_ = other.scale_;
  hidden_ = other.hidden_;
  renderingOrder_ = other.renderingOrder_;
  categoryBitMask_ = other.categoryBitMask_;
  castsShadow_ = other.castsShadow_;
  constraints_ = other.constraints_;
  geometry_ = other.geometry_;
  light_ = other.light_;
  camera_ = other.camera_;
  skinner_ = other.skinner_;
  morpher_ = other.morpher_;
  animations_ = other.animations_;
  paused_ = other.paused_;
  metadata_ = other.metadata_;
}

std::shared_ptr<Node> Node::clone() const {
  auto root = make();
  root->copyStateFrom(*this);
  std::vector<std::pair<const Node*, Node*>> stack{{this, root.get()}};
  while (!stack.empty()) {
    auto [source, copy] = stack.back();
    stack.pop_back();
    copy->children_.reserve(source->children_.size());
    for (const auto& child : source->children_) {
      auto childCopy = make();
      childCopy->copyStateFrom(*child);
      childCopy->parent_ = copy;
      copy->children_.push_back(childCopy);
      stack.emplace_back(child.get(), childCopy.get());
    }
  }
  return root;
}

// ---- Local transform ----------------------------------------------------------------------

void Node::setTransform(const glm::dmat4& matrix) {
  transform_ = matrix;
  const detail::TransformParts parts = detail::decomposeTransform(matrix);
  position_ = parts.translation;
  orientation_ = parts.orientation;
  scale_ = parts.scale;
}

void Node::recomposeTransform() {
  transform_ = detail::composeTransform(position_, orientation_, scale_);
}

void Node::setPosition(const glm::dvec3& position) {
  position_ = position;
  recomposeTransform();
}

void Node::setOrientation(const glm::dquat& orientation) {
  orientation_ = detail::normalizedOrIdentity(orientation);
  recomposeTransform();
}

glm::dvec3 Node::eulerAngles() const {
  return eulerAnglesFromQuaternion(orientation_);
}

void Node::setEulerAngles(const glm::dvec3& angles) {
  orientation_ = quaternionFromEulerAngles(angles);
  recomposeTransform();
}

void Node::setScale(const glm::dvec3& scale) {
  scale_ = scale;
  recomposeTransform();
}

// ---- World transform ----------------------------------------------------------------------

glm::dmat4 Node::worldTransform() const {
  glm::dmat4 result = transform_;
  for (const Node* p = parent_; p; p = p->parent_) {
    result = p->transform_ * result;
  }
  return result;
}

glm::dvec3 Node::worldPosition() const {
  return glm::dvec3(worldTransform()[3]);
}

glm::dquat Node::worldOrientation() const {
  return detail::decomposeTransform(worldTransform()).orientation;
}

glm::dvec3 Node::convertPositionTo(const glm::dvec3& position, const Node* target) const {
  glm::dvec4 p = worldTransform() * glm::dvec4(position, 1.0);
  if (target) {
    p = glm::inverse(target->worldTransform()) * p;
  }
  return glm::dvec3(p);
}

glm::dvec3 Node::convertPositionFrom(const glm::dvec3& position, const Node* source) const {
  glm::dvec4 p(position, 1.0);
  if (source) {
    p = source->worldTransform() * p;
  }
  return glm::dvec3(glm::inverse(worldTransform()) * p);
}

glm::dmat4 Node::convertTransformTo(const glm::dmat4& transform, const Node* target) const {
  const glm::dmat4 world = worldTransform() * transform;
  return target ? glm::inverse(target->worldTransform()) * world : world;
}

glm::dmat4 Node::convertTransformFrom(const glm::dmat4& transform, const Node* source) const {
  const glm::dmat4 world = source ? source->worldTransform() * transform : transform;
  return glm::inverse(worldTransform()) * world;
}

void Node::lookAt(const glm::dvec3& target, const glm::dvec3& up) {
  const auto worldRotation = detail::lookRotation(worldPosition(), target, up);
  if (!worldRotation) {
    return;
  }
  glm::dmat3 local = *worldRotation;
  if (parent_) {
    // Express the wanted world axes in the parent's space. A parent with uneven scale skews
    // them, so rebuild an orthonormal basis that keeps the line of sight exactly.
    const glm::dmat3 toParent = glm::inverse(glm::dmat3(parent_->worldTransform()));
    const auto basis =
        detail::basisFromBackAndUp(toParent * (*worldRotation)[2], toParent * (*worldRotation)[1]);
    if (!basis) {
      return;
    }
    local = *basis;
  }
  setOrientation(detail::quaternionFromBasis(local));
}

// ---- State --------------------------------------------------------------------------------

bool Node::isHiddenInHierarchy() const {
  for (const Node* p = this; p; p = p->parent_) {
    if (p->hidden_) {
      return true;
    }
  }
  return false;
}

bool Node::hasConstraint(NodeConstraint constraint) const {
  return std::find(constraints_.begin(), constraints_.end(), constraint) != constraints_.end();
}

// ---- Content ------------------------------------------------------------------------------

std::optional<BoundingBox> Node::geometryBoundingBox() const {
  return geometry_ ? geometry_->boundingBox() : std::nullopt;
}

std::optional<BoundingBox> Node::subtreeBoundingBox(bool includeHidden) const {
  std::optional<BoundingBox> result;
  std::vector<std::pair<const Node*, glm::dmat4>> stack{{this, glm::dmat4(1.0)}};
  while (!stack.empty()) {
    auto [node, toThis] = stack.back();
    stack.pop_back();
    if (node->hidden_ && !includeHidden) {
      continue;
    }
    if (const auto box = node->geometryBoundingBox()) {
      for (const glm::dvec3& corner : box->corners()) {
        const glm::dvec3 p(toThis * glm::dvec4(corner, 1.0));
        if (result) {
          result->include(p);
        } else {
          result = BoundingBox{p, p};
        }
      }
    }
    for (const auto& child : node->children_) {
      stack.emplace_back(child.get(), toThis * child->transform_);
    }
  }
  return result;
}

// ---- Animations ---------------------------------------------------------------------------

void Node::addAnimation(std::string key, double duration) {
  for (auto& animation : animations_) {
    if (animation.key == key) {
      animation.duration = duration;
      return;
    }
  }
  animations_.push_back({std::move(key), duration});
}

std::vector<std::string> Node::animationKeys() const {
  std::vector<std::string> keys;
  keys.reserve(animations_.size());
  for (const auto& animation : animations_) {
    keys.push_back(animation.key);
  }
  return keys;
}

std::optional<double> Node::animationDuration(const std::string& key) const {
  for (const auto& animation : animations_) {
    if (animation.key == key) {
      return animation.duration;
    }
  }
  return std::nullopt;
}

}  // namespace orvanel::sg
