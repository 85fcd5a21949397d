/*
 * Reads the keys of one JSON object by type: find() and require() locate a key, treating null like
 * absence, and each typed getter passes the value with its dotted path to the shared value
 * helpers. Required getters throw missingKey for an absent or null key; optional ones return
 * nullopt then, but still throw wrongType for a present value of another type. Nested readers
 * carry the extended path, so deep failures name e.g. "poses[0].id".
 */
#include "platform/json/object_reader.h"

namespace orvanel::json {

ObjectReader::ObjectReader(const nlohmann::json& value, std::string path)
    : value_(&value), path_(std::move(path)) {
  if (!value.is_object())
    detail::failWrongType(path_, "an object");
}

// A key set to null reads as absent, so {"name": null} behaves like {} for both required and
// optional getters.
const nlohmann::json* ObjectReader::find(std::string_view key) const {
  const auto found = value_->find(key);
  if (found == value_->end() || found->is_null())
    return nullptr;
  return &*found;
}

// At the root the message names no place, as in Missing required key "id".; below it, it adds the
// quoted path, as in Missing required key "id" in "pose".
const nlohmann::json& ObjectReader::require(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) {
    throw JsonError(JsonError::Kind::missingKey,
                    "Missing required key \"" + std::string(key) + "\"" +
                        (path_.empty() ? std::string() : " in " + describePath(path_)) + ".");
  }
  return *value;
}

std::string ObjectReader::requiredString(std::string_view key) const {
  return stringValue(require(key), keyPath(key));
}

std::optional<std::string> ObjectReader::optionalString(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr)
    return std::nullopt;
  return stringValue(*value, keyPath(key));
}

bool ObjectReader::requiredBool(std::string_view key) const {
  return boolValue(require(key), keyPath(key));
}

std::optional<bool> ObjectReader::optionalBool(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr)
    return std::nullopt;
  return boolValue(*value, keyPath(key));
}

double ObjectReader::requiredDouble(std::string_view key) const {
  return doubleValue(require(key), keyPath(key));
}

std::optional<double> ObjectReader::optionalDouble(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr)
    return std::nullopt;
  return doubleValue(*value, keyPath(key));
}

float ObjectReader::requiredFloat(std::string_view key) const {
  return floatValue(require(key), keyPath(key));
}

std::optional<float> ObjectReader::optionalFloat(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr)
    return std::nullopt;
  return floatValue(*value, keyPath(key));
}

// The returned reader points into this reader's value, so the document must outlive both readers.
ObjectReader ObjectReader::requiredObject(std::string_view key) const {
  return ObjectReader(require(key), keyPath(key));
}

std::optional<ObjectReader> ObjectReader::optionalObject(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr)
    return std::nullopt;
  return ObjectReader(*value, keyPath(key));
}

ArrayReader ObjectReader::requiredArray(std::string_view key) const {
  return ArrayReader(require(key), keyPath(key));
}

std::optional<ArrayReader> ObjectReader::optionalArray(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr)
    return std::nullopt;
  return ArrayReader(*value, keyPath(key));
}

std::string ObjectReader::keyPath(std::string_view key) const {
  return childPath(path_, key);
}

// Extends this object's path with `key` before failing, so callers name only the key and the
// message shows the full dotted path.
void ObjectReader::failInvalidValue(std::string_view key, std::string_view detail) const {
  json::failInvalidValue(keyPath(key), detail);
}

}  // namespace orvanel::json
