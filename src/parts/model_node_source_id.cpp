#include "parts/model_node_source_id.h"

#include <nlohmann/json.hpp>

#include "platform/json/json_values.h"
#include "platform/text/canonical_text.h"

namespace orvanel {

ModelNodeSourceID::ModelNodeSourceID(std::string rawValue)
    : rawValue_(std::move(rawValue)), comparisonKey_(text::nfc(rawValue_)) {}

bool operator==(const ModelNodeSourceID& a, const ModelNodeSourceID& b) {
  return a.comparisonKey_ == b.comparisonKey_;
}

std::strong_ordering operator<=>(const ModelNodeSourceID& a, const ModelNodeSourceID& b) {
  return a.comparisonKey_ <=> b.comparisonKey_;
}

std::size_t ModelNodeSourceID::hash() const {
  return std::hash<std::string>{}(comparisonKey_);
}

nlohmann::json toJson(const ModelNodeSourceID& id) {
  return id.rawValue();
}

ModelNodeSourceID modelNodeSourceIDFromJson(const nlohmann::json& value, std::string_view path) {
  return ModelNodeSourceID(json::stringValue(value, path));
}

}  // namespace orvanel
