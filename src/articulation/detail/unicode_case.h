#pragma once

#include <string>
#include <string_view>

namespace orvanel::detail {

/// Unicode default case mappings of UTF-8 text (locale-independent).
std::string lowerCased(std::string_view text);
std::string upperCased(std::string_view text);
/// Unicode default case folding only: no diacritic or width folding.
std::string caseFolded(std::string_view text);

}  // namespace orvanel::detail
