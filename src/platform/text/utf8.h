#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanel::text {

/// U+FFFD REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

/// Length of the well-formed UTF-8 sequence that starts at `text[index]`, or 0 when it is
/// malformed (a stray continuation byte, a truncated sequence, an overlong form, a surrogate or a
/// value above U+10FFFF). `index` must be inside `text`.
std::size_t utf8SequenceLength(std::string_view text, std::size_t index);

/// `text` with every byte that does not belong to a well-formed UTF-8 sequence replaced by
/// U+FFFD, so it can be shown or written where valid UTF-8 is required.
std::string validUtf8(std::string_view text);

}  // namespace orvanel::text
