#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/bounding_box.h"
#include "platform/scene/camera.h"
#include "platform/scene/geometry.h"
#include "platform/scene/light.h"
#include "platform/scene/morpher.h"
#include "platform/scene/node_constraint.h"
#include "platform/scene/node_metadata.h"
#include "platform/scene/skinner.h"

namespace orvanel::sg {

/// One animation registered on a node under a key; only its length is kept (nothing is animated
/// when rendering).
struct NodeAnimation {
  std::string key;
  double duration = 0.0;
};

/// A scene-graph node: a local transform relative to its parent, ordered children and optional
/// content (geometry, light, camera). Always held by `std::shared_ptr` (create with `make()`);
/// its address is its identity, usable as a map key. A node owns its children; the parent link
/// does not own. Walks over the tree use explicit stacks, so very deep trees are fine, also when
/// a tree is destroyed.
///
/// The local transform is one 4×4 double matrix with position, orientation, Euler-angle and
/// scale views. A matrix set directly is kept and read back bit for bit; setting a view
/// recomposes the matrix as translation · rotation · scale. Euler angles follow the convention
/// of euler_angles.h. The world transform is computed from the current local transforms on
/// every read.
class Node : public std::enable_shared_from_this<Node> {
 public:
  Node() = default;
  ~Node();
  static std::shared_ptr<Node> make() { return std::make_shared<Node>(); }
  static std::shared_ptr<Node> make(std::string name);
  /// A node holding the geometry.
  static std::shared_ptr<Node> make(std::shared_ptr<Geometry> geometry);

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // ---- Name -------------------------------------------------------------------------------

  /// Absent differs from the empty name.
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> name) { name_ = std::move(name); }
  /// True when the node has this exact name.
  bool hasName(const std::string& name) const { return name_ && *name_ == name; }

  // ---- Tree -------------------------------------------------------------------------------

  /// The parent, or null for a root.
  Node* parent() const { return parent_; }
  /// The parent as a shared pointer, or null.
  std::shared_ptr<Node> parentNode() const;
  const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
  /// Appends a child; it is first removed from its current parent. Adding a node to itself or
  /// to one of its descendants is refused (does nothing) and returns false.
  bool addChild(const std::shared_ptr<Node>& child);
  /// Inserts a child at the index (clamped to the child count); otherwise as `addChild`.
  bool insertChild(const std::shared_ptr<Node>& child, std::size_t index);
  /// Detaches the node from its parent (nothing when it has none).
  void removeFromParent();
  /// Detaches every child at once and returns them in their order. Linear in the child count,
  /// where detaching them one by one from the front takes time quadratic in it.
  std::vector<std::shared_ptr<Node>> removeAllChildren();
  /// True when `ancestor` is this node's parent, grand-parent, ...
  bool isDescendantOf(const Node& ancestor) const;

  /// Depth-first, pre-order walk over every descendant (children in order; this node is not
  /// visited). Setting `stop` ends the walk. The callback may change the tree: a node's
  /// children are read after its visit, and nodes stay alive until the walk ends.
  void enumerateChildNodes(const std::function<void(Node&, bool& stop)>& visit);
  /// The same walk starting with this node itself.
  void enumerateHierarchy(const std::function<void(Node&, bool& stop)>& visit);
  /// Every descendant for which the test holds, in walk order.
  std::vector<std::shared_ptr<Node>> childNodes(const std::function<bool(const Node&)>& test) const;
  /// The first child (or, when recursive, the first descendant in walk order) with this name.
  std::shared_ptr<Node> childNode(const std::string& name, bool recursively) const;

  /// A new node tree with the same names, transforms, state, animations and constraints. The
  /// clones share geometry, materials, lights, cameras, skinners, morphers and the metadata
  /// dictionary with the originals. The clone has no parent.
  std::shared_ptr<Node> clone() const;

  // ---- Local transform --------------------------------------------------------------------

  const glm::dmat4& transform() const { return transform_; }
  void setTransform(const glm::dmat4& matrix);
  const glm::dvec3& position() const { return position_; }
  void setPosition(const glm::dvec3& position);
  /// Unit quaternion of the rotation part.
  const glm::dquat& orientation() const { return orientation_; }
  void setOrientation(const glm::dquat& orientation);
  /// Rotation as Euler angles (radians), decomposed from the orientation.
  glm::dvec3 eulerAngles() const;
  void setEulerAngles(const glm::dvec3& angles);
  const glm::dvec3& scale() const { return scale_; }
  void setScale(const glm::dvec3& scale);

  // Single-precision views, rounded to nearest from the double values. A matrix set through
  // `setFloatTransform` reads back unchanged from `floatTransform`.
  glm::mat4 floatTransform() const { return glm::mat4(transform_); }
  void setFloatTransform(const glm::mat4& matrix) { setTransform(glm::dmat4(matrix)); }
  glm::vec3 floatPosition() const { return glm::vec3(position_); }
  glm::vec3 floatScale() const { return glm::vec3(scale_); }
  glm::quat floatOrientation() const { return glm::quat(orientation_); }
  void setFloatOrientation(const glm::quat& orientation) {
    setOrientation(glm::dquat(orientation));
  }

  // ---- World transform --------------------------------------------------------------------

  /// Product of the local transforms from the root down to this node.
  glm::dmat4 worldTransform() const;
  glm::dvec3 worldPosition() const;
  /// Rotation part of the world transform (scale removed).
  glm::dquat worldOrientation() const;

  /// A point given in this node's space, expressed in `target`'s space (null: world).
  glm::dvec3 convertPositionTo(const glm::dvec3& position, const Node* target) const;
  /// A point given in `source`'s space (null: world), expressed in this node's space.
  glm::dvec3 convertPositionFrom(const glm::dvec3& position, const Node* source) const;
  /// A transform given relative to this node, expressed relative to `target` (null: world).
  glm::dmat4 convertTransformTo(const glm::dmat4& transform, const Node* target) const;
  /// A transform given relative to `source` (null: world), expressed relative to this node.
  glm::dmat4 convertTransformFrom(const glm::dmat4& transform, const Node* source) const;

  /// Turns the node so that its local −Z points at the world-space target and its local +Y is
  /// as close as possible to the world-space `up`; position and scale stay. Nothing happens when
  /// the target coincides with the node's world position or an input is not finite. When `up`
  /// is zero or parallel to the line of sight, the world axis least aligned with it serves (ties
  /// go to X, then Y).
  void lookAt(const glm::dvec3& target, const glm::dvec3& up = glm::dvec3(0.0, 1.0, 0.0));

  // ---- State ------------------------------------------------------------------------------

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  /// True when this node or any ancestor is hidden.
  bool isHiddenInHierarchy() const;
  /// Higher orders are drawn later.
  std::int64_t renderingOrder() const { return renderingOrder_; }
  void setRenderingOrder(std::int64_t order) { renderingOrder_ = order; }
  std::uint64_t categoryBitMask() const { return categoryBitMask_; }
  void setCategoryBitMask(std::uint64_t mask) { categoryBitMask_ = mask; }
  bool castsShadow() const { return castsShadow_; }
  void setCastsShadow(bool casts) { castsShadow_ = casts; }
  const std::vector<NodeConstraint>& constraints() const { return constraints_; }
  void setConstraints(std::vector<NodeConstraint> constraints) {
    constraints_ = std::move(constraints);
  }
  bool hasConstraint(NodeConstraint constraint) const;

  // ---- Content ----------------------------------------------------------------------------

  const std::shared_ptr<Geometry>& geometry() const { return geometry_; }
  void setGeometry(std::shared_ptr<Geometry> geometry) { geometry_ = std::move(geometry); }
  const std::shared_ptr<Light>& light() const { return light_; }
  void setLight(std::shared_ptr<Light> light) { light_ = std::move(light); }
  const std::shared_ptr<Camera>& camera() const { return camera_; }
  void setCamera(std::shared_ptr<Camera> camera) { camera_ = std::move(camera); }
  const std::shared_ptr<Skinner>& skinner() const { return skinner_; }
  void setSkinner(std::shared_ptr<Skinner> skinner) { skinner_ = std::move(skinner); }
  const std::shared_ptr<Morpher>& morpher() const { return morpher_; }
  void setMorpher(std::shared_ptr<Morpher> morpher) { morpher_ = std::move(morpher); }

  /// Local bounding box of the node's geometry, in the node's space; nothing without geometry
  /// or positions.
  std::optional<BoundingBox> geometryBoundingBox() const;
  /// Box in this node's space around the geometry of this node and of every descendant (each
  /// descendant's box corners transformed into this space). Hidden descendants (and, when this
  /// node is hidden, the node itself) count only when `includeHidden` is set.
  std::optional<BoundingBox> subtreeBoundingBox(bool includeHidden) const;

  // ---- Animations -------------------------------------------------------------------------

  /// Registers an animation (replacing one with the same key, keeping its place).
  void addAnimation(std::string key, double duration);
  /// The keys of the registered animations, in the order they were added.
  std::vector<std::string> animationKeys() const;
  bool hasAnimations() const { return !animations_.empty(); }
  /// The duration of the animation under the key, or nothing.
  std::optional<double> animationDuration(const std::string& key) const;
  const std::vector<NodeAnimation>& animations() const { return animations_; }
  void removeAllAnimations() { animations_.clear(); }
  bool isPaused() const { return paused_; }
  void setPaused(bool paused) { paused_ = paused; }

  // ---- Metadata ---------------------------------------------------------------------------

  /// The dictionary last set on this node (the very object), or null when none was set.
  const std::shared_ptr<NodeMetadata>& orvanelMetadata() const { return metadata_; }
  void setOrvanelMetadata(std::shared_ptr<NodeMetadata> metadata) {
    metadata_ = std::move(metadata);
  }

 private:
  void recomposeTransform();
  // Copies everything but the tree links (used by clone).
  void copyStateFrom(const Node& other);

  std::optional<std::string> name_;
  Node* parent_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;

  glm::dmat4 transform_{1.0};
  glm::dvec3 position_{0.0};
  glm::dquat orientation_{1.0, 0.0, 0.0, 0.0};
  glm::dvec3 scale_{1.0};

  bool hidden_ = false;
  std::int64_t renderingOrder_ = 0;
  std::uint64_t categoryBitMask_ = 1;
  bool castsShadow_ = true;
  std::vector<NodeConstraint> constraints_;

  std::shared_ptr<Geometry> geometry_;
  std::shared_ptr<Light> light_;
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<Skinner> skinner_;
  std::shared_ptr<Morpher> morpher_;

  std::vector<NodeAnimation> animations_;
  bool paused_ = false;
  std::shared_ptr<NodeMetadata> metadata_;
};

}  // namespace orvanel::sg
