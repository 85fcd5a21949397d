#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace orvanel::sg {

/// One value of a node's metadata dictionary: a boolean, an integer, a double or text. A boolean
/// and the integer 1 are different values.
using NodeMetadataValue = std::variant<bool, std::int64_t, double, std::string>;

/// The mutable string-keyed dictionary a node carries. Nodes hold it by shared pointer: setting
/// it on a node stores that very dictionary, and changing it through any holder changes what the
/// node reads.
using NodeMetadata = std::map<std::string, NodeMetadataValue>;

/// A new empty dictionary to fill and set on a node.
inline std::shared_ptr<NodeMetadata> makeNodeMetadata() {
  return std::make_shared<NodeMetadata>();
}

}  // namespace orvanel::sg
