#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "parts/model_node_source_id.h"

namespace orvanel {

/// The one way to name a part of a loaded model: by its name, by its source identifier, or by
/// the source identifiers of its whole path from the top part down. Documents write a selector
/// as its canonical string.
class ModelPartSelector {
 public:
  enum class Kind { name, id, path };

  static ModelPartSelector name(std::string name);
  static ModelPartSelector id(ModelNodeSourceID id);
  /// `ids` must not be empty.
  static ModelPartSelector path(std::vector<ModelNodeSourceID> ids);

  /// Parses selector text exactly as received (no trimming): "name:<name>", "id:<source-id>",
  /// "path:<source-id>/<source-id>/...", or a bare name; prefixes are case-sensitive. Identifiers
  /// come out in canonical form. Throws ModelPoseContractError: invalidSelector with the whole
  /// text for a blank name or an empty path element, invalidSourceID with the failing
  /// identifier text.
  static ModelPartSelector parse(std::string_view text);

  /// The canonical form of a source identifier text: "fbx:" or "gltf:" and a decimal value
  /// without leading zeros, at most 2^64 - 1 for fbx and 2^63 - 1 for gltf. Throws
  /// ModelPoseContractError (invalidSourceID with `text`) for anything else.
  static ModelNodeSourceID parseSourceID(std::string_view text);

  Kind kind() const;
  /// The payload of a name selector (empty for the other kinds).
  const std::string& nameValue() const;
  /// The payload of an id selector; only for Kind::id.
  const ModelNodeSourceID& idValue() const;
  /// The payload of a path selector; only for Kind::path.
  const std::vector<ModelNodeSourceID>& pathValue() const;

  /// "name:<name>", "id:<source-id>" or "path:<id>/<id>/..."; parsing it gives this selector.
  std::string canonicalString() const;

  /// Structural equality: the same kind and equal payloads (names as Unicode text). id:fbx:7 and
  /// path:fbx:7 differ; "Arm" and "name:Arm" parse to equal selectors.
  friend bool operator==(const ModelPartSelector& left, const ModelPartSelector& right);
  /// A hash consistent with equality.
  std::size_t hash() const;

 private:
  using Payload = std::variant<std::string, ModelNodeSourceID, std::vector<ModelNodeSourceID>>;
  explicit ModelPartSelector(Payload payload) : payload_(std::move(payload)) {}
  Payload payload_;
};

/// JSON form: the canonical string.
nlohmann::json toJson(const ModelPartSelector& selector);
/// Reads a JSON string and parses it; throws json::JsonError naming `path`: wrongType for a
/// non-string, invalidValue carrying the contract error's sentence for a text that does not
/// parse.
ModelPartSelector modelPartSelectorFromJson(const nlohmann::json& value, std::string_view path);

}  // namespace orvanel

template <>
struct std::hash<orvanel::ModelPartSelector> {
  std::size_t operator()(const orvanel::ModelPartSelector& selector) const {
    return selector.hash();
  }
};
