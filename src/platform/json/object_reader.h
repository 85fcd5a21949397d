#pragma once

#include <concepts>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/array_reader.h"
#include "platform/json/json_values.h"

namespace orvanel::json {

/// Type-checked access to the keys of one JSON object. An absent key and a null value mean the
/// same; keys nobody asks for are ignored. Every failure is a JsonError whose description names
/// the key's path. The reader refers to the value it wraps, which must outlive it.
class ObjectReader {
 public:
  /// Wraps `value`; throws JsonError (wrongType) when it is not an object.
  explicit ObjectReader(const nlohmann::json& value, std::string path = {});

  /// The value of `key`, or null when the key is absent or its value is null.
  const nlohmann::json* find(std::string_view key) const;
  /// The value of `key`; throws JsonError (missingKey) when it is absent or null.
  const nlohmann::json& require(std::string_view key) const;

  std::string requiredString(std::string_view key) const;
  std::optional<std::string> optionalString(std::string_view key) const;
  bool requiredBool(std::string_view key) const;
  std::optional<bool> optionalBool(std::string_view key) const;
  double requiredDouble(std::string_view key) const;
  std::optional<double> optionalDouble(std::string_view key) const;
  float requiredFloat(std::string_view key) const;
  std::optional<float> optionalFloat(std::string_view key) const;

  template <std::integral T>
  T requiredInteger(std::string_view key) const {
    return integerValue<T>(require(key), keyPath(key));
  }
  template <std::integral T>
  std::optional<T> optionalInteger(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr)
      return std::nullopt;
    return integerValue<T>(*value, keyPath(key));
  }

  ObjectReader requiredObject(std::string_view key) const;
  std::optional<ObjectReader> optionalObject(std::string_view key) const;
  ArrayReader requiredArray(std::string_view key) const;
  std::optional<ArrayReader> optionalArray(std::string_view key) const;

  /// The path of `key` below this object, for messages.
  std::string keyPath(std::string_view key) const;
  /// Throws JsonError (invalidValue) for `key`: its value breaks the field's own rule `detail`.
  [[noreturn]] void failInvalidValue(std::string_view key, std::string_view detail) const;

  const nlohmann::json& value() const { return *value_; }
  const std::string& path() const { return path_; }

 private:
  const nlohmann::json* value_;
  std::string path_;
};

}  // namespace orvanel::json
