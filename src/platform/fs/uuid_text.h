#pragma once

#include <string>
#include <string_view>

namespace orvanel::fs {

/// A new random UUID as 36 characters: upper-case hexadecimal digits in groups of 8, 4, 4, 4 and
/// 12 joined by "-".
std::string makeUuidText();

/// True for 36 characters: hexadecimal digits of either case in groups of 8, 4, 4, 4 and 12
/// joined by "-".
bool isUuidText(std::string_view text);

}  // namespace orvanel::fs
