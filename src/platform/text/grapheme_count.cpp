#include "platform/text/grapheme_count.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace orvanel::text {

std::size_t graphemeCount(std::string_view text) {
  if (text.empty())
    return 0;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) {
    // Without break rules (out of memory) every code point counts as one character.
    return static_cast<std::size_t>(source.countChar32());
  }
  breaks->setText(source);
  std::size_t count = 0;
  breaks->first();
  while (breaks->next() != icu::BreakIterator::DONE)
    ++count;
  return count;
}

}  // namespace orvanel::text
