#pragma once

#include <optional>
#include <string_view>

namespace orvanel::import::obj::detail {

/// Reads a whole token as a floating-point number in the C locale's syntax: an optional sign,
/// then a decimal or hexadecimal ("0x1.8p3") number, "inf", "infinity" or "nan" in any letter
/// case. Leading white space, trailing text or an empty token give nothing.
std::optional<double> parseCNumber(std::string_view token);

}  // namespace orvanel::import::obj::detail
