#include "parts/node_metadata_reading.h"

#include <variant>

#include "platform/scene/node.h"

namespace orvanel {
namespace {

const sg::NodeMetadataValue* metadataValue(const std::string& key, const sg::Node& node) {
  const auto& dictionary = node.orvanelMetadata();
  if (!dictionary) {
    return nullptr;
  }
  auto found = dictionary->find(key);
  return found == dictionary->end() ? nullptr : &found->second;
}

}  // namespace

std::optional<std::string> metadataString(const std::string& key, const sg::Node& node) {
  const sg::NodeMetadataValue* value = metadataValue(key, node);
  if (value == nullptr) {
    return std::nullopt;
  }
  const auto* text = std::get_if<std::string>(value);
  if (text == nullptr || text->empty()) {
    return std::nullopt;
  }
  return *text;
}

bool metadataBool(const std::string& key, const sg::Node& node) {
  const sg::NodeMetadataValue* value = metadataValue(key, node);
  if (value == nullptr) {
    return false;
  }
  if (const auto* flag = std::get_if<bool>(value)) {
    return *flag;
  }
  if (const auto* integer = std::get_if<std::int64_t>(value)) {
    return *integer != 0;
  }
  if (const auto* number = std::get_if<double>(value)) {
    return *number != 0.0;
  }
  return false;
}

}  // namespace orvanel
