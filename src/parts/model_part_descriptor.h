#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "parts/model_node_path.h"

namespace orvanel {

/// One node of a model instance's logical part tree: a scene node that carries a source
/// identifier, with its path, name, geometry and authored-visibility flags and its child parts.
/// Copying, comparing and destroying walk the tree without recursion, so deep trees are fine.
struct ModelPartDescriptor {
  ModelNodeSourceID sourceID;
  ModelNodePath path;
  std::string name;
  bool hasGeometry = false;
  bool isAuthoredHidden = false;
  std::vector<ModelPartDescriptor> children;

  ModelPartDescriptor() = default;
  ModelPartDescriptor(const ModelPartDescriptor& other);
  ModelPartDescriptor(ModelPartDescriptor&& other) noexcept = default;
  ModelPartDescriptor& operator=(const ModelPartDescriptor& other);
  ModelPartDescriptor& operator=(ModelPartDescriptor&& other) noexcept;
  ~ModelPartDescriptor();

  const ModelNodePath& id() const { return path; }

  /// This part and all its descendants in pre-order.
  std::vector<ModelPartDescriptor> flattened() const;

  /// Whether this part or any descendant part has geometry.
  bool containsGeometry() const;

  friend bool operator==(const ModelPartDescriptor& a, const ModelPartDescriptor& b);
};

/// JSON form with the keys "sourceID", "path", "name", "hasGeometry", "isAuthoredHidden" and
/// "children", all required when reading; a missing key or wrong type throws json::JsonError.
nlohmann::json toJson(const ModelPartDescriptor& descriptor);
ModelPartDescriptor modelPartDescriptorFromJson(const nlohmann::json& value,
                                                const std::string& path = {});

}  // namespace orvanel
