#include "platform/text/whitespace.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace orvanel::text {

bool isTrimmableWhitespace(char32_t character) {
  if (character == U' ' || character == U'\t' || (character >= 0x0A && character <= 0x0D) ||
      character == 0x85) {
    return true;
  }
  return u_charType(static_cast<UChar32>(character)) == U_SPACE_SEPARATOR;
}

namespace {

template <typename IsTrimmed>
std::string_view trimmedBy(std::string_view text, IsTrimmed isTrimmed) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 character = 0;
    U8_NEXT(bytes, next, length, character);
    // A malformed sequence (negative) is not white space and ends the trimming.
    if (character < 0 || !isTrimmed(static_cast<char32_t>(character)))
      break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 character = 0;
    U8_PREV(bytes, start, previous, character);
    if (character < 0 || !isTrimmed(static_cast<char32_t>(character)))
      break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  return trimmedBy(text, isTrimmableWhitespace);
}

std::string_view trimmedOfWhitespaceAndNewlines(std::string_view text) {
  return trimmedBy(text, [](char32_t character) {
    return isTrimmableWhitespace(character) || character == 0x2028 || character == 0x2029;
  });
}

bool isBlank(std::string_view text) {
  return trimmedOfWhitespaceAndNewlines(text).empty();
}

}  // namespace orvanel::text
