#pragma once

#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/json_error.h"

namespace orvanel::json {

/// Strict readers of one JSON value. `path` names the value in messages ("poses[0].id"); an
/// empty path means the whole document. Each throws JsonError (wrongType or outOfRange) whose
/// description names the path.

/// A JSON string.
std::string stringValue(const nlohmann::json& value, std::string_view path);
/// A JSON boolean.
bool boolValue(const nlohmann::json& value, std::string_view path);
/// Any JSON number, as a double.
double doubleValue(const nlohmann::json& value, std::string_view path);
/// Any JSON number, rounded to the nearest 32-bit float; a magnitude beyond the largest finite
/// float is out of range.
float floatValue(const nlohmann::json& value, std::string_view path);

/// The text used for `path` in messages: "the document" for the root.
std::string describePath(std::string_view path);
/// `path` extended by an object key or an array index.
std::string childPath(std::string_view path, std::string_view key);
std::string childPath(std::string_view path, std::size_t index);

/// Throws JsonError (invalidValue): the value at `path` has the right type but its own rules
/// refuse it; `detail` is the refusing rule's sentence.
[[noreturn]] void failInvalidValue(std::string_view path, std::string_view detail);

namespace detail {
[[noreturn]] void failWrongType(std::string_view path, std::string_view expected);
[[noreturn]] void failOutOfRange(std::string_view path);
}  // namespace detail

/// A JSON integer that fits `T`. Numbers written with a fraction or an exponent (1.0, 1e2) are
/// refused even when their value is whole.
template <std::integral T>
requires(!std::same_as<T, bool>) T
    integerValue(const nlohmann::json& value, std::string_view path) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (!std::in_range<T>(number))
      detail::failOutOfRange(path);
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (!std::in_range<T>(number))
      detail::failOutOfRange(path);
    return static_cast<T>(number);
  }
  detail::failWrongType(path, "an integer");
}

}  // namespace orvanel::json
