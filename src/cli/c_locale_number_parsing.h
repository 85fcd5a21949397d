#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanel {

/// A whole text as a signed 64-bit base-10 integer: an optional "+" or "-", then one or more
/// digits 0-9, nothing else. Nothing when the text has any other form or is out of range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

/// A whole text as a 32-bit float by the C locale's strtof grammar (sign, decimal or hexadecimal
/// digits with fraction and exponent, the infinity and NaN words), whatever the process locale.
/// Nothing for an empty text, a text that begins with white space, or one not consumed entirely.
/// Values beyond the float range become infinities, as strtof gives them.
std::optional<float> parseCLocaleFloat(std::string_view text);

/// As `parseCLocaleFloat`, for a double by the strtod grammar.
std::optional<double> parseCLocaleDouble(std::string_view text);

}  // namespace orvanel
