#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/common/unavailable_file_notice.h"
#include "import/usd/layer/layer.h"
#include "import/usd/layer/path.h"
#include "import/usd/layer/value.h"

namespace orvanel::import::usd {

/// An attribute of a composed prim: its strongest type and metadata, and the value drawn (the
/// default when one is authored, else the time sample at the stage's start time code, else the
/// earliest sample; null when blocked or unauthored). The value is the layer's own, never copied:
/// the stage keeps its layers.
struct StageAttribute {
  std::string typeName;
  const Value* value = nullptr;
  std::string interpolation;
  int elementSize = 1;
  /// The colour space its values or texels are in ("srgb_texture", "raw"...), "" when unsaid.
  std::string colorSpace;
  /// Connection targets in stage namespace.
  std::vector<Path> connections;
  /// The identifier of the layer whose opinion gave the value: asset paths are resolved from it.
  std::string anchorLayer;
};

/// A prim of a composed stage: its resolved metadata, properties and children.
struct StagePrim {
  std::string name;
  Path path;
  std::string typeName;
  Specifier specifier = Specifier::Over;
  bool active = true;
  /// The strongest "kind" opinion ("component", "group", ...), or "".
  std::string kind;
  /// A point instancer's deactivated instance ids (the composed "inactiveIds" list).
  std::vector<std::int64_t> inactiveIds;
  std::map<std::string, StageAttribute, std::less<>> attributes;
  /// Relationship targets in stage namespace, by relationship name.
  std::map<std::string, std::vector<Path>, std::less<>> relationships;
  /// The strongest "bindMaterialAs" opinion of each relationship that has one
  /// ("strongerThanDescendants", "weakerThanDescendants"), by relationship name.
  std::map<std::string, std::string, std::less<>> bindingStrengths;
  /// Indices of the children in `Stage::prims`, in namespace order.
  std::vector<std::size_t> children;

  const StageAttribute* attribute(std::string_view attributeName) const;
  /// The value of an attribute, or null when it has none.
  const Value* value(std::string_view attributeName) const;
  const std::vector<Path>* relationship(std::string_view relationshipName) const;
};

/// A stage composed from a root layer and everything it brings in: prims in namespace order
/// (index 0 is the pseudo-root "/") and the root layer's stage metadata.
struct Stage {
  std::vector<StagePrim> prims;
  /// The root layer's upAxis ("Y", "Z", ...), or "" when it states none.
  std::string upAxis;
  double metersPerUnit = 0.01;
  std::optional<double> startTimeCode;
  std::string rootLayer;
  /// Every layer composed into the stage: attribute values point into them.
  std::vector<std::shared_ptr<const Layer>> layers;
  /// The index in `prims` of each prim path.
  std::unordered_map<std::string, std::size_t> primIndex;
  /// What composition cut (an arc cut as a cycle or at a depth or size limit), one English
  /// sentence each, without repeats.
  std::vector<std::string> warnings;
  /// Sublayers, references and payloads left out because their layer could not be found or
  /// read, once for each naming layer and path.
  std::vector<import::UnavailableFileNotice> unavailableLayers;

  const StagePrim& pseudoRoot() const { return prims.front(); }
  /// The prim at a path, or null.
  const StagePrim* find(const Path& path) const;
};

}  // namespace orvanel::import::usd
