#pragma once

#include <string>

namespace orvanel::fs {

/// A new random UUID as 36 characters: upper-case hexadecimal digits in groups of 8, 4, 4, 4 and
/// 12 joined by "-".
std::string makeUuidText();

}  // namespace orvanel::fs
