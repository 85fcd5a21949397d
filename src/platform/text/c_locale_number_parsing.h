#pragma once

#include <optional>
#include <string_view>

namespace orvanel::text {

/// A whole text as a double by the C library's strtod grammar in the C locale (optional sign,
/// decimal or hexadecimal digits with fraction and exponent, the infinity and NaN words),
/// whatever the process locale. Nothing for an empty text, a text that begins with white space,
/// or one not consumed entirely. Values beyond the double range come back as infinities, as
/// strtod gives them; callers that need finite values check.
std::optional<double> parseCLocaleDouble(std::string_view text);

/// As parseCLocaleDouble, for a 32-bit float by the strtof grammar.
std::optional<float> parseCLocaleFloat(std::string_view text);

}  // namespace orvanel::text
