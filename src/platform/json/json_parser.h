#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace orvanel::json {

/// Arrays and objects may nest at most this deep in any document we read.
inline constexpr std::size_t kMaximumNestingDepth = 512;

/// Parses one JSON document (strict RFC 8259: no comments, no trailing text).
/// The size limit is checked before parsing and the nesting depth is checked by a scan before the
/// parser runs, so oversize or deeply nested input never reaches it.
/// Throws JsonError: tooLarge when `text` is longer than `maximumByteCount`, tooDeep when the
/// nesting exceeds `maximumDepth`, malformed when the text is not JSON (the description names
/// the place).
nlohmann::json parseJson(std::string_view text, std::size_t maximumByteCount,
                         std::size_t maximumDepth = kMaximumNestingDepth);

}  // namespace orvanel::json
