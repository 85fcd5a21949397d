#include "articulation/detail/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/text/canonical_text.h"

namespace orvanel::detail {
namespace {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

}  // namespace

std::string lowerCased(std::string_view text) {
  icu::UnicodeString value = unicode(text);
  value.toLower(icu::Locale::getRoot());
  return utf8(value);
}

std::string upperCased(std::string_view text) {
  icu::UnicodeString value = unicode(text);
  value.toUpper(icu::Locale::getRoot());
  return utf8(value);
}

std::string caseFolded(std::string_view text) {
  icu::UnicodeString value = unicode(text);
  value.foldCase(U_FOLD_CASE_DEFAULT);
  // Folding may leave a composed letter decomposed and the reverse, so compose afterwards.
  return text::nfc(utf8(value));
}

}  // namespace orvanel::detail
