#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace orvanel {

/// The stable identifier a loader writes into a node's metadata ("fbx:<decimal>",
/// "gltf:<decimal>"). Built from any text without checks; compared, ordered and hashed as
/// Unicode text.
class ModelNodeSourceID {
 public:
  ModelNodeSourceID() = default;
  explicit ModelNodeSourceID(std::string rawValue);

  const std::string& rawValue() const { return rawValue_; }

  friend bool operator==(const ModelNodeSourceID& a, const ModelNodeSourceID& b);
  friend std::strong_ordering operator<=>(const ModelNodeSourceID& a, const ModelNodeSourceID& b);

  /// Hash consistent with equality (canonically equivalent texts hash alike).
  std::size_t hash() const;

 private:
  std::string rawValue_;
  std::string comparisonKey_;  // canonically composed form, what equality and order compare
};

/// JSON form: a string holding the raw text.
nlohmann::json toJson(const ModelNodeSourceID& id);
/// Reads the JSON form (any text); throws json::JsonError naming `path` for a non-string.
ModelNodeSourceID modelNodeSourceIDFromJson(const nlohmann::json& value,
                                            std::string_view path = {});

}  // namespace orvanel

template <>
struct std::hash<orvanel::ModelNodeSourceID> {
  std::size_t operator()(const orvanel::ModelNodeSourceID& id) const { return id.hash(); }
};
