#include "parts/model_part_selector.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "parts/model_pose_contract_error.h"
#include "platform/json/json_values.h"
#include "platform/text/canonical_text.h"
#include "platform/text/split.h"
#include "platform/text/whitespace.h"

namespace orvanel {
namespace {

constexpr std::string_view kNamePrefix = "name:";
constexpr std::string_view kIdPrefix = "id:";
constexpr std::string_view kPathPrefix = "path:";

// Mixes `value` into `seed` (boost's hash_combine).
void combine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

ModelPartSelector ModelPartSelector::name(std::string name) {
  return ModelPartSelector(Payload(std::in_place_index<0>, std::move(name)));
}

ModelPartSelector ModelPartSelector::id(ModelNodeSourceID id) {
  return ModelPartSelector(Payload(std::in_place_index<1>, std::move(id)));
}

ModelPartSelector ModelPartSelector::path(std::vector<ModelNodeSourceID> ids) {
  return ModelPartSelector(Payload(std::in_place_index<2>, std::move(ids)));
}

ModelNodeSourceID ModelPartSelector::parseSourceID(std::string_view text) {
  const auto fail = [&]() -> ModelNodeSourceID {
    throw ModelPoseContractError::invalidSourceID(std::string(text));
  };
  const std::vector<std::string_view> pieces = text::splitKeepingEmptyPieces(text, ':');
  if (pieces.size() != 2)
    return fail();
  const std::string_view prefix = pieces[0];
  const std::string_view digits = pieces[1];
  if (prefix != "fbx" && prefix != "gltf")
    return fail();
  if (digits.empty())
    return fail();
  const std::uint64_t maximum =
      prefix == "gltf" ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       : std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return fail();
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (maximum - digit) / 10)
      return fail();
    value = value * 10 + digit;
  }
  return ModelNodeSourceID(std::string(prefix) + ":" + std::to_string(value));
}

ModelPartSelector ModelPartSelector::parse(std::string_view text) {
  if (text.starts_with(kNamePrefix)) {
    const std::string_view rest = text.substr(kNamePrefix.size());
    if (text::isBlank(rest))
      throw ModelPoseContractError::invalidSelector(std::string(text));
    return name(std::string(rest));
  }
  if (text.starts_with(kIdPrefix))
    return id(parseSourceID(text.substr(kIdPrefix.size())));
  if (text.starts_with(kPathPrefix)) {
    const std::vector<std::string_view> pieces =
        text::splitKeepingEmptyPieces(text.substr(kPathPrefix.size()), '/');
    for (const std::string_view piece : pieces) {
      if (piece.empty())
        throw ModelPoseContractError::invalidSelector(std::string(text));
    }
    std::vector<ModelNodeSourceID> ids;
    ids.reserve(pieces.size());
    for (const std::string_view piece : pieces)
      ids.push_back(parseSourceID(piece));
    return path(std::move(ids));
  }
  if (text::isBlank(text))
    throw ModelPoseContractError::invalidSelector(std::string(text));
  return name(std::string(text));
}

ModelPartSelector::Kind ModelPartSelector::kind() const {
  return static_cast<Kind>(payload_.index());
}

const std::string& ModelPartSelector::nameValue() const {
  static const std::string kEmpty;
  const auto* name = std::get_if<0>(&payload_);
  return name != nullptr ? *name : kEmpty;
}

const ModelNodeSourceID& ModelPartSelector::idValue() const {
  return std::get<1>(payload_);
}

const std::vector<ModelNodeSourceID>& ModelPartSelector::pathValue() const {
  return std::get<2>(payload_);
}

std::string ModelPartSelector::canonicalString() const {
  switch (kind()) {
    case Kind::name:
      return std::string(kNamePrefix) + nameValue();
    case Kind::id:
      return std::string(kIdPrefix) + idValue().rawValue();
    case Kind::path:
      break;
  }
  std::string text(kPathPrefix);
  bool first = true;
  for (const ModelNodeSourceID& id : pathValue()) {
    if (!first)
      text += '/';
    first = false;
    text += id.rawValue();
  }
  return text;
}

bool operator==(const ModelPartSelector& left, const ModelPartSelector& right) {
  if (left.kind() != right.kind())
    return false;
  switch (left.kind()) {
    case ModelPartSelector::Kind::name:
      return text::canonicallyEqual(left.nameValue(), right.nameValue());
    case ModelPartSelector::Kind::id:
      return left.idValue() == right.idValue();
    case ModelPartSelector::Kind::path:
      break;
  }
  return left.pathValue() == right.pathValue();
}

std::size_t ModelPartSelector::hash() const {
  std::size_t seed = static_cast<std::size_t>(kind());
  switch (kind()) {
    case Kind::name:
      combine(seed, text::canonicalHash(nameValue()));
      break;
    case Kind::id:
      combine(seed, idValue().hash());
      break;
    case Kind::path:
      combine(seed, pathValue().size());
      for (const ModelNodeSourceID& id : pathValue())
        combine(seed, id.hash());
      break;
  }
  return seed;
}

nlohmann::json toJson(const ModelPartSelector& selector) {
  return selector.canonicalString();
}

ModelPartSelector modelPartSelectorFromJson(const nlohmann::json& value, std::string_view path) {
  const std::string text = json::stringValue(value, path);
  try {
    return ModelPartSelector::parse(text);
  } catch (const ModelPoseContractError& error) {
    json::failInvalidValue(path, error.description());
  }
}

}  // namespace orvanel
