#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanel {

/// A whole text as a signed 64-bit base-10 integer: an optional "+" or "-", then one or more
/// digits 0-9, nothing else. Nothing when the text has any other form or is out of range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace orvanel
