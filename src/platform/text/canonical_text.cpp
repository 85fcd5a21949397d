#include "platform/text/canonical_text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "platform/text/unicode_line.h"

#include <algorithm>
#include <functional>

namespace orvanel::text {

std::string nfc(std::string_view text) {
  // ASCII text is its own NFC form; most names and keys are ASCII.
  if (isAscii(text))
    return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString composed;
  if (U_SUCCESS(status))
    composed = normalizer->normalize(source, status);
  // The NFC data is built into ICU, so this fails only when memory runs out; the unnormalised
  // text is then the best answer.
  if (U_FAILURE(status))
    composed = source;
  std::string result;
  composed.toUTF8String(result);
  return result;
}

bool canonicallyEqual(std::string_view left, std::string_view right) {
  if (left == right)
    return true;
  if (isAscii(left) && isAscii(right))
    return false;
  return nfc(left) == nfc(right);
}

std::strong_ordering canonicalCompare(std::string_view left, std::string_view right) {
  // UTF-8 byte order is code point order, so comparing the NFC bytes (as unsigned bytes, which
  // std::string does) orders by Unicode scalar value.
  if (isAscii(left) && isAscii(right))
    return left.compare(right) <=> 0;
  return nfc(left).compare(nfc(right)) <=> 0;
}

std::size_t canonicalHash(std::string_view text) {
  return std::hash<std::string>{}(nfc(text));
}

}  // namespace orvanel::text
