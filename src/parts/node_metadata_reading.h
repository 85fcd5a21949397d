#pragma once

#include <optional>
#include <string>

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// Metadata keys the loaders write on scene nodes and the part code reads.
inline constexpr const char* kSourceNodeIDKey = "OrvanelSourceNodeID";
inline constexpr const char* kSourceNodeNameKey = "OrvanelSourceNodeName";
inline constexpr const char* kIsSyntheticPrimitiveKey = "OrvanelIsSyntheticPrimitive";
inline constexpr const char* kUsesAuthoredHierarchyKey = "OrvanelUsesAuthoredHierarchy";
inline constexpr const char* kIsNonAddressableNodeKey = "OrvanelIsNonAddressableNode";

/// A text value of the node's metadata: nothing when the node has no dictionary, the key is
/// missing, the value is not text or the text is empty.
std::optional<std::string> metadataString(const std::string& key, const sg::Node& node);

/// A flag of the node's metadata: a boolean counts as itself, a number as true when non-zero;
/// anything else (no dictionary, no key, text) counts as false.
bool metadataBool(const std::string& key, const sg::Node& node);

}  // namespace orvanel
