#pragma once

#include <cstddef>
#include <string_view>

namespace orvanel::text {

/// The number of user-perceived characters (extended grapheme clusters) of the UTF-8 `text`:
/// "e" + U+0301 counts 1, a flag of two regional indicators counts 1, "\r\n" counts 1.
std::size_t graphemeCount(std::string_view text);

}  // namespace orvanel::text
