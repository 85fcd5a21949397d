#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "parts/model_node_source_id.h"

namespace orvanel {

/// A model-relative node path: the (source identifier, source name) pairs of the part nodes from
/// the top of a model instance down to one node. Paths are compared, ordered (lexicographically,
/// a proper prefix first) and hashed by value.
///
/// A path shares its leading components with the path it was extended from, so extending,
/// copying and hashing take constant time and the paths of every node of a deep chain take
/// memory in proportion to the chain, not to its square. Releasing a long chain is iterative.
class ModelNodePath {
 public:
  /// One part node on a path. Equal when both the identifier and the name are equal; ordered by
  /// identifier, then by name.
  class Component {
   public:
    Component() = default;
    Component(ModelNodeSourceID sourceID, std::string originalName);

    const ModelNodeSourceID& sourceID() const { return sourceID_; }
    const std::string& originalName() const { return originalName_; }

    friend bool operator==(const Component& a, const Component& b);
    friend std::strong_ordering operator<=>(const Component& a, const Component& b);
    std::size_t hash() const;

   private:
    ModelNodeSourceID sourceID_;
    std::string originalName_;
    std::string nameKey_;  // canonically composed name
  };

  ModelNodePath() = default;
  explicit ModelNodePath(const std::vector<Component>& components);
  ModelNodePath(const ModelNodePath& other) = default;
  ModelNodePath(ModelNodePath&& other) noexcept = default;
  ModelNodePath& operator=(const ModelNodePath& other);
  ModelNodePath& operator=(ModelNodePath&& other) noexcept;
  ~ModelNodePath();

  /// The path without components, under which the top-level parts of a model hang.
  static const ModelNodePath& root();

  /// The components, top first (assembled on each call).
  std::vector<Component> components() const;
  /// The number of components.
  std::size_t size() const;
  bool isRoot() const { return tail_ == nullptr; }
  /// The last component, the addressed node's own. Requires a path that is not the root.
  const Component& last() const;
  /// This path without its last component (the root for a one-component path or the root).
  ModelNodePath parent() const;

  /// This path with `component` appended.
  ModelNodePath appending(Component component) const;

  /// True when every component of this path equals the component of `other` at the same
  /// position and this path is not longer; every path is a prefix of itself.
  bool isPrefix(const ModelNodePath& other) const;

  friend bool operator==(const ModelNodePath& a, const ModelNodePath& b);
  friend std::strong_ordering operator<=>(const ModelNodePath& a, const ModelNodePath& b);
  std::size_t hash() const;

 private:
  struct Link;
  explicit ModelNodePath(std::shared_ptr<Link> tail) : tail_(std::move(tail)) {}
  static void release(std::shared_ptr<Link>& link) noexcept;
  static bool sameChain(const Link* left, const Link* right);

  std::shared_ptr<Link> tail_;  // the last component; null for the root path
};

/// JSON forms: a component is {"sourceID": string, "originalName": string}; a path is
/// {"components": [component, ...]}. Reading requires the keys and their types and throws
/// json::JsonError naming `path` otherwise; any source identifier text is accepted.
nlohmann::json toJson(const ModelNodePath::Component& component);
nlohmann::json toJson(const ModelNodePath& path);
ModelNodePath::Component modelNodePathComponentFromJson(const nlohmann::json& value,
                                                        const std::string& path = {});
ModelNodePath modelNodePathFromJson(const nlohmann::json& value, const std::string& path = {});

}  // namespace orvanel
template <>
struct std::hash<orvanel::ModelNodePath::Component> {
  std::size_t operator()(const orvanel::ModelNodePath::Component& c) const { return c.hash(); }
};

template <>
struct std::hash<orvanel::ModelNodePath> {
  std::size_t operator()(const orvanel::ModelNodePath& path) const { return path.hash(); }
};
