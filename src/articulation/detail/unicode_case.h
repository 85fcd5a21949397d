#pragma once

#include <string>
#include <string_view>

namespace orvanel::detail {

/// Unicode default case mappings of UTF-8 text (locale-independent).
std::string lowerCased(std::string_view text);
std::string upperCased(std::string_view text);
/// Unicode default case folding only (no diacritic or width folding), in canonically composed
/// form: two texts are equal ignoring case exactly when their folded forms are equal bytes, also
/// when one spells a letter precomposed and the other decomposed.
std::string caseFolded(std::string_view text);

}  // namespace orvanel::detail
