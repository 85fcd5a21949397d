#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace orvanel::json {

class ObjectReader;

/// Type-checked access to the elements of one JSON array; failures are JsonError values whose
/// description names the element's path. The reader refers to the value it wraps, which must
/// outlive it.
class ArrayReader {
 public:
  /// Wraps `value`; throws JsonError (wrongType) when it is not an array.
  explicit ArrayReader(const nlohmann::json& value, std::string path = {});

  std::size_t size() const { return value_->size(); }
  const nlohmann::json& at(std::size_t index) const { return (*value_)[index]; }

  /// Element `index` (less than size()) as an object, a string or a number.
  ObjectReader object(std::size_t index) const;
  std::string string(std::size_t index) const;
  double number(std::size_t index) const;

  /// The path of element `index`, for messages.
  std::string elementPath(std::size_t index) const;
  const std::string& path() const { return path_; }

 private:
  const nlohmann::json* value_;
  std::string path_;
};

}  // namespace orvanel::json
