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

/// A part that can be listed and posed: its descriptor and its scene node.
struct AddressableLogicalPart {
  ModelPartDescriptor descriptor;
  std::shared_ptr<sg::Node> node;

  /// The part's path selector: the source identifiers of its whole path, top first.
  ModelPartSelector canonicalSelector() const;
  /// "path:" followed by those identifiers joined by "/".
  std::string canonicalPath() const;
};

/// The canonical path strings of the parts, sorted ascending (for ambiguity messages).
std::vector<std::string> canonicalPaths(const std::vector<AddressableLogicalPart>& parts);

/// True for a hash of exactly 64 characters from "0123456789abcdef".
bool isLowercaseSHA256(const std::string& text);

}  // namespace orvanel
