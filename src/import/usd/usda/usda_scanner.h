#pragma once

#include "import/usd/layer/path.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanel::import::usd::detail {

/// The lexical level of USDA text: white space and comments (#, // and /* */), identifiers,
/// quoted strings in their four forms, asset paths, path references and numbers. Every read
/// skips leading white space first; every failure throws UsdaParseError at the offending place.
/// Also counts nesting depth for the grammar above it.
class UsdaScanner {
 public:
  /// Deepest nesting of prims, variant sets, dictionaries and values the reader accepts.
  static constexpr int kMaxDepth = 64;
  /// Most items that cost far more memory than their text (specs, time samples, dictionary
  /// entries, list-op items, untyped list values and string-like array elements) one text may
  /// hold: with the text size limit this bounds what reading allocates.
  static constexpr std::size_t kMaxItems = std::size_t{8} << 20;

  UsdaScanner(std::string_view text, std::string_view identifier);

  std::size_t offset() const noexcept { return pos_; }
  /// The offset of the next significant character (white space and comments skipped).
  std::size_t tokenOffset() {
    skipSpace();
    return pos_;
  }
  void setOffset(std::size_t offset) noexcept { pos_ = offset; }
  std::string_view text() const noexcept { return text_; }
  const std::string& identifier() const noexcept { return identifier_; }

  /// Throws UsdaParseError for `problem` at the current position (after white space) or at
  /// `offset`.
  [[noreturn]] void fail(const std::string& problem);
  [[noreturn]] void failAt(std::size_t offset, const std::string& problem) const;

  /// Skips white space and comments; true when the text ends there.
  bool atEnd();
  /// The next significant character, '\0' at the end.
  char peek();
  bool tryConsume(char c);
  /// Consumes `c` or fails with "expected "c" <context><subject>"; the message is built only
  /// on failure, so hot loops pass their parts unjoined.
  void expect(char c, std::string_view context, std::string_view subject = {});

  /// True when the next token is the identifier `word` (not just a prefix of a longer one).
  bool peekKeyword(std::string_view word);
  bool tryKeyword(std::string_view word);
  bool peekIdentifier();
  /// An identifier ([A-Za-z_][A-Za-z0-9_]*, UTF-8 letters allowed); fails naming `what`.
  std::string_view readIdentifier(std::string_view what);
  /// Identifiers joined by ':' ("primvars:st:indices").
  std::string_view readNamespacedName(std::string_view what);

  /// True when a quoted string starts here.
  bool peekString();
  /// A quoted string ('...', "...", '''...''', """...""") with its escapes decoded.
  std::string readString(std::string_view what);
  /// An asset path: @path@ or @@@path@@@ (where \@@@ stands for @@@).
  std::string readAssetPath();
  /// A path reference <...>; "<>" gives the empty path.
  Path readPathReference();

  /// True when a number (or inf/nan) starts here.
  bool peekNumber();
  double readDouble(std::string_view what);
  float readFloat(std::string_view what);
  std::int64_t readInt64(std::string_view what);
  std::uint64_t readUInt64(std::string_view what);
  /// A signed integer within [minimum, maximum]; a whole number written with a fraction or
  /// exponent ("2.0", "1e3") is accepted.
  std::int64_t readInteger(std::string_view what, std::int64_t minimum, std::int64_t maximum);

  /// Counts one costly item against kMaxItems; fails when the budget is spent.
  void countItem() {
    if (++items_ > kMaxItems) {
      fail("the text holds more than " + std::to_string(kMaxItems) + " specs, samples and entries");
    }
  }

  /// Counts one level of nesting while alive; fails when kMaxDepth is passed.
  class DepthGuard {
   public:
    explicit DepthGuard(UsdaScanner& scanner);
    ~DepthGuard() { --scanner_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    UsdaScanner& scanner_;
  };

 private:
  void skipSpace();
  /// The text of a number at pos_ (sign, digits, fraction, exponent, or inf/nan); empty when
  /// none starts there. Does not consume.
  std::string_view numberText() const;
  /// Fails when the number that ended at pos_ runs on into letters, digits or dots ("1.2.3").
  void checkNumberEnd(std::size_t begin) const;
  void readTripleQuoted(char quote, std::string& out);
  void readEscape(std::string& out);

  std::string_view text_;
  std::string identifier_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::size_t items_ = 0;
};

}  // namespace orvanel::import::usd::detail
