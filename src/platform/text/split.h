#pragma once

#include <string_view>
#include <vector>

namespace orvanel::text {

/// The pieces of `text` between the occurrences of `separator`; empty pieces count, so "a,,b"
/// gives "a", "", "b" and "" gives one empty piece. The pieces are views into `text`.
std::vector<std::string_view> splitKeepingEmptyPieces(std::string_view text, char separator);

}  // namespace orvanel::text
