/*
 * Builds the path strings used in JSON error messages and the strict typed readers that refuse a
 * value of another type. Each failure throws JsonError whose sentence quotes the path, or says
 * "the document" for the root.
 */
#include "platform/json/json_values.h"

#include <cfloat>
#include <cmath>

namespace orvanel::json {

std::string describePath(std::string_view path) {
  if (path.empty())
    return "the document";
  return "\"" + std::string(path) + "\"";
}

// The root path gets no leading dot: childPath("", "id") gives "id", and childPath("poses[0]",
// "id") gives "poses[0].id".
std::string childPath(std::string_view path, std::string_view key) {
  if (path.empty())
    return std::string(key);
  std::string result(path);
  result += '.';
  result += key;
  return result;
}

// Indices append without a dot, even at the root: childPath("", 3) gives "[3]".
std::string childPath(std::string_view path, std::size_t index) {
  return std::string(path) + "[" + std::to_string(index) + "]";
}

void failInvalidValue(std::string_view path, std::string_view detail) {
  throw JsonError(JsonError::Kind::invalidValue,
                  "The value of " + describePath(path) + " is invalid: " + std::string(detail));
}

namespace detail {

void failWrongType(std::string_view path, std::string_view expected) {
  throw JsonError(JsonError::Kind::wrongType,
                  "Expected " + std::string(expected) + " for " + describePath(path) + ".");
}

void failOutOfRange(std::string_view path) {
  throw JsonError(JsonError::Kind::outOfRange,
                  "The number for " + describePath(path) + " is out of range.");
}

}  // namespace detail

std::string stringValue(const nlohmann::json& value, std::string_view path) {
  if (!value.is_string())
    detail::failWrongType(path, "a string");
  return value.get<std::string>();
}

bool boolValue(const nlohmann::json& value, std::string_view path) {
  if (!value.is_boolean())
    detail::failWrongType(path, "a boolean");
  return value.get<bool>();
}

double doubleValue(const nlohmann::json& value, std::string_view path) {
  if (!value.is_number())
    detail::failWrongType(path, "a number");
  // Signed, unsigned and floating JSON numbers all pass here and are converted to double.
  return value.get<double>();
}

float floatValue(const nlohmann::json& value, std::string_view path) {
  const double number = doubleValue(value, path);
  // Converting a double beyond the float range is undefined behaviour, so refuse it first.
  if (std::fabs(number) > static_cast<double>(FLT_MAX))
    detail::failOutOfRange(path);
  // Within range the double rounds to the nearest float: 3.4e38 is accepted, 1e39 was refused
  // above.
  return static_cast<float>(number);
}

}  // namespace orvanel::json
