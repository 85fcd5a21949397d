/*
 * Parses the text form of an FBX document into a tree of Records in one recursive-descent pass
 * over a string view. A record is a name, ':', values and an optional '{' block of child records;
 * values are quoted strings, numbers, bare words and '*N { a: … }' arrays. Every read goes through
 * `peek`, which skips blanks and ';' comments, and malformed input throws LoadError naming the
 * line.
 */
#include "import/fbx/ascii_document_parser.h"

#include "import/fbx/fbx_load_error.h"
#include "platform/process/process_cancellation.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace orvanel::import::fbx::detail {

namespace {

// This is the deepest '{' nesting accepted; parseRecords fails once depth exceeds it, bounding its
// recursion.
constexpr int kMaximumDepth = 64;

bool isIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Besides letters, digits and '_', names and bare words may hold '|', '-' and '.'.
bool isIdentifierChar(char c) {
  return isIdentifierStart(c) || (c >= '0' && c <= '9') || c == '|' || c == '-' || c == '.';
}

// A leading '.' or '+' also starts a number, as in ".5" or "+1".
bool isNumberStart(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

class AsciiParser {
 public:
  explicit AsciiParser(std::string_view text) : text_(text) {}

  Record parseDocument() {
    Record document;
    document.children = parseRecords(0, false);
    return document;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < position_ && i < text_.size(); ++i) {
      line += text_[i] == '\n' ? 1 : 0;
    }
    throw LoadError("Corrupted ASCII FBX file: " + what + " in line " + std::to_string(line) + ".");
  }

  void skipSpace() {
    while (position_ < text_.size()) {
      const char c = text_[position_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++position_;
      } else if (c == ';') {
        while (position_ < text_.size() && text_[position_] != '\n') {
          ++position_;
        }
      } else {
        return;
      }
    }
  }

  // Leaves `position_` on the character it returns, or at the end returning a NUL, so callers
  // consume that character with ++position_.
  char peek() {
    skipSpace();
    return position_ < text_.size() ? text_[position_] : '\0';
  }

  std::string_view identifier() {
    const std::size_t start = position_;
    while (position_ < text_.size() && isIdentifierChar(text_[position_])) {
      ++position_;
    }
    return text_.substr(start, position_ - start);
  }

  // True when an identifier followed by ':' starts at the current position.
  bool atRecordStart() {
    if (!isIdentifierStart(peek())) {
      return false;
    }
    // Scans ahead without moving `position_`. Only blanks and tabs may sit between the name and
    // ':', so a name followed by a newline and then ':' is not a record start.
    std::size_t end = position_;
    while (end < text_.size() && isIdentifierChar(text_[end])) {
      ++end;
    }
    while (end < text_.size() && (text_[end] == ' ' || text_[end] == '\t')) {
      ++end;
    }
    return end < text_.size() && text_[end] == ':';
  }

  // `nested` says what ends the list: the end of text for the top level, and a '}' inside a block;
  // either one in the wrong place fails.
  std::vector<Record> parseRecords(int depth, bool nested) {
    if (depth > kMaximumDepth) {
      fail("records nested too deeply");
    }
    std::vector<Record> records;
    while (true) {
      checkProcessCancellation();
      const char c = peek();
      if (c == '\0') {
        if (nested) {
          fail("missing '}'");
        }
        return records;
      }
      if (c == '}') {
        if (!nested) {
          fail("unexpected '}'");
        }
        ++position_;
        return records;
      }
      if (!isIdentifierStart(c)) {
        fail("expected a record name");
      }
      Record record;
      record.name = std::string(identifier());
      if (peek() != ':') {
        fail("expected ':' after '" + record.name + "'");
      }
      ++position_;
      parseValues(record);
      if (peek() == '{') {
        ++position_;
        record.children = parseRecords(depth + 1, true);
      }
      records.push_back(std::move(record));
    }
  }

  // Numbers, strings and arrays need no comma before them. A bare word is a value only right after
  // ':' or ',', and only if it is not the next record's name: in "Name:" followed by "Child: 1",
  // "Child" starts a record.
  void parseValues(Record& record) {
    bool expectValue = true;  // directly after ':' or ','
    while (true) {
      const char c = peek();
      if (c == ',') {
        ++position_;
        expectValue = true;
        continue;
      }
      if (c == '"') {
        record.values.push_back(parseString());
      } else if (c == '*') {
        record.values.push_back(parseArray());
      } else if (isNumberStart(c)) {
        record.values.push_back(parseNumber());
      } else if (expectValue && isIdentifierStart(c) && !atRecordStart()) {
        RecordValue value;
        value.kind = RecordValue::Kind::string;
        value.text = std::string(identifier());
        record.values.push_back(std::move(value));
      } else {
        // Anything else, such as '{', '}' or the next record's name, ends the values.
        return;
      }
      expectValue = false;
    }
  }

  RecordValue parseString() {
    ++position_;  // opening quote
    // Strings end at the next '"', and "&quot;" is the only escape decoded.
    const std::size_t end = text_.find('"', position_);
    if (end == std::string_view::npos) {
      fail("unterminated string");
    }
    RecordValue value;
    value.kind = RecordValue::Kind::string;
    const std::string_view raw = text_.substr(position_, end - position_);
    position_ = end + 1;
    // ASCII FBX writes a quote inside a string as "&quot;".
    std::string decoded;
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw.compare(i, 6, "&quot;") == 0) {
        decoded.push_back('"');
        i += 5;
      } else {
        decoded.push_back(raw[i]);
      }
    }
    value.text = std::move(decoded);
    return value;
  }

  // Letters and '#' are taken too, so tokens such as "1.#INF" or "nan" are read whole and then
  // judged by toReal or from_chars.
  std::string_view numberToken() {
    const std::size_t start = position_;
    while (position_ < text_.size()) {
      const char c = text_[position_];
      if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' ||
          c == '#' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        ++position_;
      } else {
        break;
      }
    }
    return text_.substr(start, position_ - start);
  }

  // A '.', an exponent, an 'n' or 'i' as in nan or inf, or a '#' makes a token real; other tokens
  // are read as integers.
  static bool looksReal(std::string_view token) {
    return token.find_first_of(".eEnNiI#") != std::string_view::npos;
  }

  double toReal(std::string_view token) {
    // std::from_chars accepts '-' but not '+', so a leading '+' is dropped.
    if (!token.empty() && token.front() == '+') {
      token.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // For example, "1e-400" gives 0 and "-1e400" gives minus infinity.
    if (error == std::errc::result_out_of_range) {
      // Too large or too small to represent: infinity or zero with the token's sign.
      const bool negative = !token.empty() && token.front() == '-';
      const bool tiny = token.find_first_of("eE") != std::string_view::npos &&
                        token.find("e-") != std::string_view::npos;
      if (tiny) {
        return negative ? -0.0 : 0.0;
      }
      return negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc() || end == token.data()) {
      fail("invalid number '" + std::string(token.substr(0, 32)) + "'");
    }
    // A valid prefix followed by trailing text: "1.#INF" parses "1." and leaves "#INF", giving
    // infinity with the prefix's sign, while "-1.#IND" gives NaN.
    if (end != token.data() + token.size()) {
      // Tokens such as "1.#INF" or "-1.#IND" written by some exporters.
      const std::string_view rest(end, token.data() + token.size() - end);
      if (rest.find("INF") != std::string_view::npos) {
        return value < 0 ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
      }
      if (rest.find("IND") != std::string_view::npos ||
          rest.find("NAN") != std::string_view::npos) {
        return std::numeric_limits<double>::quiet_NaN();
      }
      fail("invalid number '" + std::string(token.substr(0, 32)) + "'");
    }
    return value;
  }

  RecordValue parseNumber() {
    const std::string_view token = numberToken();
    RecordValue value;
    if (looksReal(token)) {
      value.kind = RecordValue::Kind::real;
      value.real = toReal(token);
      return value;
    }
    std::string_view digits = token;
    if (!digits.empty() && digits.front() == '+') {
      digits.remove_prefix(1);
    }
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value.integer);
    // An integer too large for `value.integer` is kept as a real instead.
    if (error == std::errc::result_out_of_range) {
      value.kind = RecordValue::Kind::real;
      value.real = toReal(token);
      return value;
    }
    if (error != std::errc() || end != digits.data() + digits.size()) {
      fail("invalid number '" + std::string(token.substr(0, 32)) + "'");
    }
    return value;
  }

  // "*N { a: v, v, ... }": an array of N numbers.
  RecordValue parseArray() {
    // After the '*' comes a decimal count, then a block that may be empty ("*0 {}") or may hold a
    // name starting with 'a' and a ':' before comma-separated values.
    ++position_;  // '*'
    const std::string_view countToken = numberToken();
    std::uint64_t count = 0;
    const auto [end, error] =
        std::from_chars(countToken.data(), countToken.data() + countToken.size(), count);
    if (error != std::errc() || end != countToken.data() + countToken.size()) {
      fail("invalid array size");
    }
    if (peek() != '{') {
      fail("expected '{' after the array size");
    }
    ++position_;
    RecordValue value;
    value.kind = RecordValue::Kind::integerArray;
    // Every element takes at least two characters ("0,"), which bounds the reservation.
    const std::uint64_t remaining = text_.size() - position_;
    value.integers.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining / 2 + 1)));
    if (peek() == 'a') {
      identifier();
      if (peek() != ':') {
        fail("expected ':' in an array");
      }
      ++position_;
      bool first = true;
      while (true) {
        checkProcessCancellation();
        char c = peek();
        if (c == '}') {
          break;
        }
        if (!first) {
          if (c != ',') {
            fail("expected ',' between array values");
          }
          ++position_;
          c = peek();
        }
        if (!isNumberStart(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) {
          fail("expected a number in an array");
        }
        appendArrayElement(value, numberToken());
        first = false;
      }
    }
    if (peek() != '}') {
      fail("missing '}' after an array");
    }
    ++position_;
    // The number of values read must equal the declared count exactly.
    if (value.arraySize() != count) {
      fail("array holds " + std::to_string(value.arraySize()) + " values instead of " +
           std::to_string(count));
    }
    return value;
  }

  // The array stays integral until the first real token, when earlier integers are converted, so
  // "1, 2, 0.5" gives reals 1, 2 and 0.5. Every later token then goes through toReal.
  void appendArrayElement(RecordValue& value, std::string_view token) {
    if (value.kind == RecordValue::Kind::integerArray) {
      if (!looksReal(token)) {
        std::string_view digits = token;
        if (!digits.empty() && digits.front() == '+') {
          digits.remove_prefix(1);
        }
        std::int64_t integer = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), integer);
        if (error == std::errc() && end == digits.data() + digits.size()) {
          value.integers.push_back(integer);
          return;
        }
      }
      value.kind = RecordValue::Kind::realArray;
      value.reals.reserve(value.integers.capacity());
      value.reals.assign(value.integers.begin(), value.integers.end());
      value.integers.clear();
      value.integers.shrink_to_fit();
    }
    value.reals.push_back(toReal(token));
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

// Top-level records become children of an unnamed root Record.
Record parseAsciiDocument(std::string_view text) {
  return AsciiParser(text).parseDocument();
}

}  // namespace orvanel::import::fbx::detail
