#pragma once

#include <memory>
#include <string>
#include <vector>

#include "parts/model_part_descriptor.h"
#include "parts/model_part_selector.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// A part that can be listed and posed: its descriptor and its scene node. The descriptor is
/// the part runtime's own (not a copy of its subtree), so a list of the parts of a deep tree
/// grows in proportion to the tree; it stays valid while the runtime is unchanged.
struct AddressableLogicalPart {
  const ModelPartDescriptor* descriptor = nullptr;
  std::shared_ptr<sg::Node> node;

  /// The part's path selector: the source identifiers of its whole path, top first.
  ModelPartSelector canonicalSelector() const;
  /// "path:" followed by those identifiers joined by "/".
  std::string canonicalPath() const;
};

/// The path selector of a path: its source identifiers, top first.
ModelPartSelector pathSelector(const ModelNodePath& path);

/// The canonical path strings of the parts, sorted in ascending text order (Unicode scalar
/// values of the NFC forms; for ambiguity messages).
std::vector<std::string> canonicalPaths(const std::vector<AddressableLogicalPart>& parts);

/// True for a hash of exactly 64 characters from "0123456789abcdef".
bool isLowercaseSHA256(const std::string& text);

}  // namespace orvanel
