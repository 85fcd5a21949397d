/*
 * Turns USDA text into tokens for the parser. UsdaScanner holds the whole text, a byte offset pos_
 * and a nesting depth. Every peek and read first skips whitespace and comments. Peek methods then
 * look at the next token without consuming it; read methods consume it or throw UsdaParseError
 * through fail or failAt, which turn a byte offset into a line and column. All number readers
 * measure a candidate with numberText, which never moves pos_, and reject trailing letters with
 * checkNumberEnd. DepthGuard raises depth_ on construction and throws once it exceeds kMaxDepth.
 */
#include "import/usd/usda/usda_scanner.h"

#include "import/usd/usda/usda_parse_error.h"
#include "platform/text/hex_digit.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvanel::import::usd::detail {
namespace {

// Bytes at or above 0x80 count as identifier starts, so UTF-8 names pass through byte by byte
// without being decoded.
bool isIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c) {
  return isIdentifierStart(c) || isDigit(c);
}

/// Quotes a piece of input for a message, shortened and with control bytes shown as '?'.
std::string quoted(std::string_view text) {
  // Example: a 100-byte input is shown as its first 40 bytes followed by "...", all inside quotes.
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out += c < 0x20 || c == 0x7f ? '?' : text[i];
  }
  if (text.size() > kShown) {
    out += "...";
  }
  return out + "\"";
}

}  // namespace

UsdaScanner::UsdaScanner(std::string_view text, std::string_view identifier)
    : text_(text), identifier_(identifier) {}

// Skipping space first makes the reported position point at the offending token rather than at the
// whitespace or comment before it.
void UsdaScanner::fail(const std::string& problem) {
  skipSpace();
  failAt(pos_, problem);
}

void UsdaScanner::failAt(std::size_t offset, const std::string& problem) const {
  std::size_t line = 1;
  std::size_t column = 1;
  const std::size_t end = offset < text_.size() ? offset : text_.size();
  for (std::size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xc0u) != 0x80u) {
      ++column;  // columns count characters, not the continuation bytes of UTF-8
    }
  }
  throw UsdaParseError(identifier_, line, column, problem);
}

void UsdaScanner::skipSpace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (c == '#' || (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')) {
      const std::size_t newline = text_.find('\n', pos_);
      pos_ = newline == std::string_view::npos ? text_.size() : newline + 1;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
      const std::size_t close = text_.find("*/", pos_ + 2);
      if (close == std::string_view::npos) {
        failAt(pos_, "a /* comment is not closed");
      }
      pos_ = close + 2;
    } else {
      return;
    }
  }
}

bool UsdaScanner::atEnd() {
  skipSpace();
  return pos_ >= text_.size();
}

// Returns '\0' at the end of the text. Because a NUL byte in the text would look the same,
// tryConsume also checks pos_, so asking for '\0' never steps past the end.
char UsdaScanner::peek() {
  skipSpace();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool UsdaScanner::tryConsume(char c) {
  if (peek() == c && pos_ < text_.size()) {
    ++pos_;
    return true;
  }
  return false;
}

// context and subject are joined with no separator, so callers supply their own spacing. If the
// unexpected character starts a word, the whole word is quoted. Example: expecting ')' before "foo
// bar" reports "foo".
void UsdaScanner::expect(char c, std::string_view context, std::string_view subject) {
  if (!tryConsume(c)) {
    std::string found = "the end of the text";
    if (pos_ < text_.size()) {
      std::size_t end = pos_ + 1;
      while (end < text_.size() && isIdentifierChar(text_[pos_]) && isIdentifierChar(text_[end])) {
        ++end;
      }
      found = quoted(text_.substr(pos_, end - pos_));
    }
    fail("expected \"" + std::string(1, c) + "\" " + std::string(context) + std::string(subject) +
         " but found " + found);
  }
}

bool UsdaScanner::peekIdentifier() {
  return isIdentifierStart(peek());
}

// Matches whole words only: "def" matches in "def Xform" but not in "define", because the
// following character must not continue an identifier.
bool UsdaScanner::peekKeyword(std::string_view word) {
  skipSpace();
  if (text_.substr(pos_, word.size()) != word) {
    return false;
  }
  const std::size_t after = pos_ + word.size();
  return after >= text_.size() || !isIdentifierChar(text_[after]);
}

bool UsdaScanner::tryKeyword(std::string_view word) {
  if (!peekKeyword(word)) {
    return false;
  }
  pos_ += word.size();
  return true;
}

// The returned view points into text_ and stays valid only as long as the text does.
std::string_view UsdaScanner::readIdentifier(std::string_view what) {
  if (!peekIdentifier()) {
    fail("expected " + std::string(what));
  }
  const std::size_t begin = pos_;
  while (pos_ < text_.size() && isIdentifierChar(text_[pos_])) {
    ++pos_;
  }
  return text_.substr(begin, pos_ - begin);
}

// Reads colon-joined segments as one name, so "primvars:st" comes back whole. A colon not followed
// by an identifier start is left for the caller: "a:" returns "a".
std::string_view UsdaScanner::readNamespacedName(std::string_view what) {
  skipSpace();
  const std::size_t begin = pos_;
  readIdentifier(what);
  while (pos_ + 1 < text_.size() && text_[pos_] == ':' && isIdentifierStart(text_[pos_ + 1])) {
    ++pos_;
    while (pos_ < text_.size() && isIdentifierChar(text_[pos_])) {
      ++pos_;
    }
  }
  return text_.substr(begin, pos_ - begin);
}

bool UsdaScanner::peekString() {
  const char c = peek();
  return c == '"' || c == '\'';
}

// Supports named letters, \x with one or two hex digits, and octal with up to three digits. Any
// other escaped character stands for itself. Example: "\101" appends the byte 65.
void UsdaScanner::readEscape(std::string& out) {
  // pos_ is at the backslash.
  if (pos_ + 1 >= text_.size()) {
    failAt(pos_, "a string ends inside an escape sequence");
  }
  const char c = text_[pos_ + 1];
  pos_ += 2;
  switch (c) {
    case 'n':
      out += '\n';
      return;
    case 't':
      out += '\t';
      return;
    case 'r':
      out += '\r';
      return;
    case 'a':
      out += '\a';
      return;
    case 'b':
      out += '\b';
      return;
    case 'f':
      out += '\f';
      return;
    case 'v':
      out += '\v';
      return;
    case 'x': {
      int value = 0;
      int digits = 0;
      while (digits < 2 && pos_ < text_.size() && orvanel::text::hexDigitValue(text_[pos_]) >= 0) {
        value = value * 16 + orvanel::text::hexDigitValue(text_[pos_++]);
        ++digits;
      }
      // pos_ - 2 is the backslash, so the error points at the start of the escape.
      if (digits == 0) {
        failAt(pos_ - 2, "the escape \\x has no hexadecimal digits");
      }
      out += static_cast<char>(value);
      return;
    }
    default:
      break;
  }
  if (c >= '0' && c <= '7') {
    int value = c - '0';
    for (int digits = 1;
         digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++digits) {
      value = value * 8 + (text_[pos_++] - '0');
    }
    // Three octal digits can exceed a byte: "\777" is 511, and the mask keeps 255.
    out += static_cast<char>(value & 0xff);
    return;
  }
  out += c;  // \\, \", \' and any other character stand for themselves
}

void UsdaScanner::readTripleQuoted(char quote, std::string& out) {
  // The caller has already stepped over the three opening quotes, so begin points at them for the
  // error.
  const std::size_t begin = pos_ - 3;
  while (true) {
    if (pos_ >= text_.size()) {
      failAt(begin, "a triple-quoted string is not closed");
    }
    const char c = text_[pos_];
    if (c == '\\') {
      readEscape(out);
    } else if (c == quote && pos_ + 2 < text_.size() && text_[pos_ + 1] == quote &&
               text_[pos_ + 2] == quote) {
      pos_ += 3;
      return;
    } else {
      out += c;
      ++pos_;
    }
  }
}

// Accepts both quote characters. Three equal quotes open a triple-quoted string, which may span
// lines. A single-quoted string must close on its own line. Escapes are decoded in both forms.
std::string UsdaScanner::readString(std::string_view what) {
  if (!peekString()) {
    fail("expected " + std::string(what) + " as a quoted string");
  }
  const char quote = text_[pos_];
  std::string out;
  if (text_.substr(pos_, 3) == std::string(3, quote)) {
    pos_ += 3;
    readTripleQuoted(quote, out);
    return out;
  }
  // begin keeps the opening quote's offset so an unclosed string is reported where it started.
  const std::size_t begin = pos_++;
  while (true) {
    if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
      failAt(begin, "a string is not closed on its line");
    }
    const char c = text_[pos_];
    if (c == quote) {
      ++pos_;
      return out;
    }
    if (c == '\\') {
      readEscape(out);
    } else {
      out += c;
      ++pos_;
    }
  }
}

// Reads two forms. The first is @path@ on one line with no escapes. The second is @@@path@@@,
// which may span lines and where \@@@ gives a literal @@@. Example: "@@@a@@@@" yields "a@".
std::string UsdaScanner::readAssetPath() {
  if (peek() != '@') {
    fail("expected an asset path (@...@)");
  }
  const std::size_t begin = pos_;
  std::string out;
  if (text_.substr(pos_, 3) == "@@@") {
    pos_ += 3;
    while (true) {
      if (pos_ >= text_.size()) {
        failAt(begin, "an asset path @@@ is not closed");
      }
      if (text_.substr(pos_, 4) == "\\@@@") {
        out += "@@@";
        pos_ += 4;
      } else if (text_.substr(pos_, 3) == "@@@") {
        // "@@@@" ends with the last three: an @ right before the closing quotes belongs inside.
        while (text_.substr(pos_ + 1, 3) == "@@@") {
          out += '@';
          ++pos_;
        }
        pos_ += 3;
        return out;
      } else {
        out += text_[pos_++];
      }
    }
  }
  ++pos_;
  // Stopping at a newline keeps an unclosed @ path from swallowing the rest of the file.
  const std::size_t close = text_.find_first_of("@\n", pos_);
  if (close == std::string_view::npos || text_[close] != '@') {
    failAt(begin, "an asset path is not closed on its line");
  }
  out.assign(text_.substr(pos_, close - pos_));
  pos_ = close + 1;
  return out;
}

// "<>" yields a default-constructed Path without calling Path::parse. Any other body must parse,
// and failures are reported at the "<".
Path UsdaScanner::readPathReference() {
  if (peek() != '<') {
    fail("expected a path (<...>)");
  }
  const std::size_t begin = pos_;
  const std::size_t close = text_.find_first_of(">\n", pos_ + 1);
  if (close == std::string_view::npos || text_[close] != '>') {
    failAt(begin, "a path is not closed with \">\" on its line");
  }
  const std::string_view body = text_.substr(pos_ + 1, close - pos_ - 1);
  pos_ = close + 1;
  if (body.empty()) {
    return {};
  }
  const std::optional<Path> path = Path::parse(body);
  if (!path) {
    failAt(begin, "the path " + quoted(body) + " is not a valid path");
  }
  return *path;
}

// Measures, without moving, the longest number-like prefix at pos_. This is an optional sign, then
// either whole-word inf or nan, or digits with an optional fraction. At least one digit is needed
// before or after the dot. An exponent is included only if it has digits. Examples: "-.5" is taken
// whole, "1.5e" yields "1.5", and "." or "-" yield empty.
std::string_view UsdaScanner::numberText() const {
  std::size_t i = pos_;
  if (i < text_.size() && (text_[i] == '-' || text_[i] == '+')) {
    ++i;
  }
  const char first = i < text_.size() ? text_[i] : '\0';
  for (const std::string_view word : {std::string_view("inf"), std::string_view("nan")}) {
    if (first == word.front() && text_.substr(i, 3) == word &&
        (i + 3 >= text_.size() || !isIdentifierChar(text_[i + 3]))) {
      return text_.substr(pos_, i + 3 - pos_);
    }
  }
  const std::size_t mantissa = i;
  while (i < text_.size() && isDigit(text_[i])) {
    ++i;
  }
  bool digits = i > mantissa;
  if (i < text_.size() && text_[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text_.size() && isDigit(text_[i])) {
      ++i;
    }
    digits = digits || i > fraction;
  }
  if (!digits) {
    return {};
  }
  if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text_.size() && (text_[j] == '-' || text_[j] == '+')) {
      ++j;
    }
    const std::size_t exponent = j;
    while (j < text_.size() && isDigit(text_[j])) {
      ++j;
    }
    if (j > exponent) {
      i = j;
    }
  }
  return text_.substr(pos_, i - pos_);
}

// Rejects a number followed directly by identifier characters or another dot. Example: in "1.2.3"
// numberText takes "1.2", and this reports "1.2.3" as malformed. "12abc" is rejected the same way.
void UsdaScanner::checkNumberEnd(std::size_t begin) const {
  std::size_t end = pos_;
  while (end < text_.size() && (isIdentifierChar(text_[end]) || text_[end] == '.')) {
    ++end;
  }
  if (end > pos_) {
    failAt(begin, "the number " + quoted(text_.substr(begin, end - begin)) + " is malformed");
  }
}

bool UsdaScanner::peekNumber() {
  skipSpace();
  return !numberText().empty();
}

// The sign is stripped before from_chars, which does not accept '+', and is reapplied at the end.
// This makes "-inf" work and turns "-0" into negative zero.
double UsdaScanner::readDouble(std::string_view what) {
  skipSpace();
  std::string_view number = numberText();
  if (number.empty()) {
    fail("expected a number for " + std::string(what));
  }
  pos_ += number.size();
  checkNumberEnd(pos_ - number.size());
  const bool negative = number.front() == '-';
  if (number.front() == '-' || number.front() == '+') {
    number.remove_prefix(1);
  }
  double value = 0;
  if (number == "inf") {
    value = std::numeric_limits<double>::infinity();
  } else if (number == "nan") {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
      // Too large becomes infinite and too small zero or subnormal, as strtod rounds.
      value = std::strtod(std::string(number).c_str(), nullptr);
    } else if (error != std::errc() || end != number.data() + number.size()) {
      failAt(pos_ - number.size(), "the number " + quoted(number) + " cannot be read");
    }
  }
  return negative ? -value : value;
}

// Any finite double above the float maximum is at least the next double after it, so it returns
// infinity with its sign. All other values, including infinity and NaN, go through the cast.
float UsdaScanner::readFloat(std::string_view what) {
  const double value = readDouble(what);
  if (std::isfinite(value) && std::abs(value) > std::numeric_limits<float>::max()) {
    // Beyond the float range: rounds to infinity (converting directly would be undefined).
    const double limit = std::nextafter(static_cast<double>(std::numeric_limits<float>::max()),
                                        std::numeric_limits<double>::infinity());
    if (std::abs(value) >= limit) {
      return value < 0 ? -std::numeric_limits<float>::infinity()
                       : std::numeric_limits<float>::infinity();
    }
  }
  return static_cast<float>(value);
}

// First tries an exact integer parse, stripping '+' because from_chars rejects it. If that fails,
// as for "1e3" or "2.0", it falls back to readDouble and accepts only whole values in the int64
// range. Example: "1e3" gives 1000, while "2.5" is rejected.
std::int64_t UsdaScanner::readInteger(std::string_view what, std::int64_t minimum,
                                      std::int64_t maximum) {
  skipSpace();
  const std::size_t begin = pos_;
  std::string_view number = numberText();
  if (number.empty()) {
    fail("expected a whole number for " + std::string(what));
  }
  std::string_view digits = number;
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc() && end == digits.data() + digits.size()) {
    pos_ += number.size();
    checkNumberEnd(pos_ - number.size());
  } else {
    const double real = readDouble(what);
    // The bounds are -2^63 inclusive and 2^63 exclusive, both exactly representable as doubles.
    // The negated comparison also rejects NaN.
    if (!(real >= -9223372036854775808.0 && real < 9223372036854775808.0) ||
        std::trunc(real) != real) {
      failAt(begin, "the number " + quoted(number) + " is not a whole number in range for " +
                        std::string(what));
    }
    value = static_cast<std::int64_t>(real);
  }
  // Both paths end here, and range errors quote the number as written.
  if (value < minimum || value > maximum) {
    failAt(begin, "the number " + quoted(number) + " is out of range for " + std::string(what));
  }
  return value;
}

std::int64_t UsdaScanner::readInt64(std::string_view what) {
  return readInteger(what, std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max());
}

// An unsigned parse is tried first so values above the int64 maximum, such as
// 18446744073709551615, are accepted. Anything else goes through readInteger with a minimum of 0.
// So "-1" is reported out of range and "1e3" gives 1000, but an exponent form larger than the
// int64 maximum is rejected. Empty input falls through to readInteger's "expected" error.
std::uint64_t UsdaScanner::readUInt64(std::string_view what) {
  skipSpace();
  const std::string_view number = numberText();
  std::string_view digits = number;
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) {
    pos_ += number.size();
    checkNumberEnd(pos_ - number.size());
    return value;
  }
  return static_cast<std::uint64_t>(readInteger(what, 0, std::numeric_limits<std::int64_t>::max()));
}

// A constructor that throws never runs its destructor, so depth_ is lowered again before failing
// to keep the count correct.
UsdaScanner::DepthGuard::DepthGuard(UsdaScanner& scanner) : scanner_(scanner) {
  if (++scanner_.depth_ > kMaxDepth) {
    --scanner_.depth_;
    scanner_.fail("the text nests deeper than " + std::to_string(kMaxDepth) + " levels");
  }
}

}  // namespace orvanel::import::usd::detail
