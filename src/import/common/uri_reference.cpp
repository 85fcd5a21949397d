/*
 * Splits a URI reference into flags for scheme, authority, query and fragment, plus a
 * still-encoded path, and separately undoes percent-encoding. `parseUriReference` peels the parts
 * off a view from the outside in. `percentDecoded` turns a path into bytes and checks them as
 * UTF-8 with ICU's `U8_NEXT`.
 */
#include "import/common/uri_reference.h"
#include "platform/text/hex_digit.h"

#include <unicode/utf8.h>

namespace orvanel {
namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isValidUtf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    // U8_NEXT moves `offset` past one code point and sets `c` negative for an ill-formed sequence.
    U8_NEXT(data, offset, length, c);
    if (c < 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<UriReference> parseUriReference(std::string_view text) {
  UriReference reference;
  std::string_view rest = text;

  // A scheme is a letter followed by letters, digits, "+", "-" or ".", ending at the first ":"
  // that comes before any "/", "?" or "#".
  const std::size_t firstDelimiter = rest.find_first_of(":/?#");
  if (firstDelimiter != std::string_view::npos && rest[firstDelimiter] == ':') {
    const std::string_view scheme = rest.substr(0, firstDelimiter);
    bool valid = !scheme.empty() && isAsciiLetter(scheme.front());
    for (char c : scheme) {
      valid = valid && (isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.');
    }
    if (!valid) {
      return std::nullopt;  // a relative reference may not hold ":" in its first segment
    }
    reference.hasScheme = true;
    rest.remove_prefix(firstDelimiter + 1);
  }

  // The fragment is cut first, so a "?" after "#" is not taken as a query.
  const std::size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) {
    reference.hasFragment = true;
    rest = rest.substr(0, fragment);
  }
  const std::size_t query = rest.find('?');
  if (query != std::string_view::npos) {
    reference.hasQuery = true;
    rest = rest.substr(0, query);
  }
  // Continuing the example, "///C:/x.png" has an authority, which runs to the next "/" and is
  // dropped, leaving the path "/C:/x.png"; "//host" leaves an empty path.
  if (rest.starts_with("//")) {
    reference.hasAuthority = true;
    rest.remove_prefix(2);
    const std::size_t pathStart = rest.find('/');
    rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  }
  reference.path = std::string(rest);
  return reference;
}

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded.push_back(text[i]);
      continue;
    }
    // "a%4" fails here; "%41" gives 4 × 16 + 1 = 65, the byte "A".
    if (text.size() - i < 3) {
      return std::nullopt;
    }
    const int high = orvanel::text::hexDigitValue(text[i + 1]);
    const int low = orvanel::text::hexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (!isValidUtf8(decoded)) {
    return std::nullopt;
  }
  return decoded;
}

}  // namespace orvanel
