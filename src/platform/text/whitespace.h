#pragma once

#include <string_view>

namespace orvanel::text {

/// True for the characters that trimming removes: space, tab, U+000A to U+000D, U+0085 and every
/// Unicode space separator (general category Zs, such as U+00A0 and U+3000).
bool isTrimmableWhitespace(char32_t character);

/// `text` without the trimmable characters at both ends; a view into `text`.
std::string_view trimmed(std::string_view text);

/// `text` without white space and line breaks at both ends: the trimmable characters above and
/// also the line and paragraph separators U+2028 and U+2029 (the set camera preset names use).
std::string_view trimmedOfWhitespaceAndNewlines(std::string_view text);

/// True when nothing remains of `text` after trimming white space and line breaks (U+2028 and
/// U+2029 included).
bool isBlank(std::string_view text);

}  // namespace orvanel::text
