#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace orvanel::json {

/// Writes `value` as the program's canonical JSON text: object keys sorted by byte order,
/// two-space indentation, `"key": value`, every "/" written as "\/", numbers in the shortest text
/// that reads back to the same value, non-ASCII text as UTF-8 (malformed UTF-8 sequences become
/// U+FFFD), and exactly one final line feed. A null value is written as null, so callers leave
/// absent optional values out of the object.
/// Throws JsonError (notWritable) for a non-finite number, binary data or a discarded value, and
/// (tooDeep) for nesting deeper than the readers accept.
std::string writeCanonicalJson(const nlohmann::json& value);

/// The double whose shortest text is the shortest text of the 32-bit float `value`, so that
/// 0.1f is written as 0.1 and reads back as the same float.
double jsonNumberForFloat(float value);

}  // namespace orvanel::json
