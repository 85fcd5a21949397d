/*
 * Wraps one array; each element reader builds the element's path, e.g. "poses" and 2 give
 * "poses[2]", and passes it to the shared value helpers so failures name the element.
 */
#include "platform/json/array_reader.h"

#include "platform/json/json_values.h"
#include "platform/json/object_reader.h"

namespace orvanel::json {

// Checked once here, so the accessors assume an array.
ArrayReader::ArrayReader(const nlohmann::json& value, std::string path)
    : value_(&value), path_(std::move(path)) {
  if (!value.is_array())
    detail::failWrongType(path_, "an array");
}

ObjectReader ArrayReader::object(std::size_t index) const {
  return ObjectReader(at(index), elementPath(index));
}

std::string ArrayReader::string(std::size_t index) const {
  return stringValue(at(index), elementPath(index));
}

double ArrayReader::number(std::size_t index) const {
  return doubleValue(at(index), elementPath(index));
}

std::string ArrayReader::elementPath(std::size_t index) const {
  return childPath(path_, index);
}

}  // namespace orvanel::json
