#include "platform/text/unicode_line.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace orvanel::text {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string decodeUtf8Lossy(std::string_view bytes) {
  if (isAscii(bytes)) {
    return std::string(bytes);
  }
  std::string decoded;
  decoded.reserve(bytes.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t offset = 0;
  while (offset < length) {
    const std::int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(data, offset, length, c);
    if (c < 0) {
      decoded.append("\xEF\xBF\xBD");
    } else {
      decoded.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    }
  }
  return decoded;
}

std::vector<std::string_view> graphemeClusters(std::string_view text) {
  std::vector<std::string_view> clusters;
  if (isAscii(text) && text.find('\r') == std::string_view::npos) {
    // Without CR (which joins a following LF) every ASCII byte is a cluster of its own.
    clusters.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      clusters.push_back(text.substr(i, 1));
    }
    return clusters;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status) || !iterator) {
    utext_close(utext);
    for (std::size_t i = 0; i < text.size(); ++i) {
      clusters.push_back(text.substr(i, 1));
    }
    return clusters;
  }
  iterator->setText(utext, status);
  std::int32_t start = iterator->first();
  for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
       start = end, end = iterator->next()) {
    clusters.push_back(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  }
  utext_close(utext);
  return clusters;
}

bool startsWithWhiteSpace(std::string_view cluster) {
  if (cluster.empty()) {
    return false;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(cluster.data());
  std::int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(data, offset, static_cast<std::int32_t>(cluster.size()), c);
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

std::string lowercased(std::string_view text) {
  if (isAscii(text)) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
  }
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lower;
  unicode.toUTF8String(lower);
  return lower;
}

}  // namespace orvanel::text
