/*
 * Checks two kinds of number parsing: parseDecimalInteger, which turns base-10 text into an
 * optional int64, and text::parseCLocaleFloat/parseCLocaleDouble, which follow the strtof/strtod
 * grammar. Every parser must use the whole text, and any leftover character gives nullopt. Tables
 * of inputs are compared against expected values. A final test switches LC_NUMERIC to a locale
 * with a decimal comma, if one is installed, to show that the grammar stays the C locale's. It
 * sets the locale back to "C" before the assertions.
 */
#include "cli/decimal_integer_parsing.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "platform/text/c_locale_number_parsing.h"

namespace orvanel {
namespace {

TEST(NumberParsingTest, DecimalIntegers) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> expected;
  };
  // A sign and leading zeros are accepted, and both int64 bounds parse exactly. One past either
  // bound gives nullopt rather than wrapping or clamping. Whitespace, fractions, exponents and hex
  // prefixes are all rejected.
  const Case cases[] = {
      {"640", 640},
      {"+640", 640},
      {"-5", -5},
      {"0", 0},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {" 640", std::nullopt},
      {"640 ", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {std::string("64\0"
                   "0",
                   4),
       std::nullopt},
  };
  // The last case is built with an explicit length of 4, so the embedded NUL is kept; a parser
  // that stopped at the NUL would read 64 and wrongly succeed.
  for (const Case& c : cases) {
    EXPECT_EQ(parseDecimalInteger(c.text), c.expected) << "'" << c.text << "'";
  }
}

TEST(NumberParsingTest, FloatsFollowTheStrtofGrammarOnTheWholeText) {
  EXPECT_EQ(text::parseCLocaleFloat("1.5"), 1.5f);
  EXPECT_EQ(text::parseCLocaleFloat("-3"), -3.0f);
  EXPECT_EQ(text::parseCLocaleFloat("+2"), 2.0f);
  EXPECT_EQ(text::parseCLocaleFloat("1e1"), 10.0f);
  EXPECT_EQ(text::parseCLocaleFloat("0x1p3"), 8.0f);
  EXPECT_EQ(text::parseCLocaleFloat(".5"), 0.5f);
  EXPECT_EQ(text::parseCLocaleFloat("0.1"), 0.1f);  // the float nearest 0.1, not the double
  EXPECT_TRUE(std::isinf(*text::parseCLocaleFloat("inf")));
  EXPECT_TRUE(std::isinf(*text::parseCLocaleFloat("1e39")));  // beyond the float range
  EXPECT_TRUE(std::isnan(*text::parseCLocaleFloat("nan")));
  // Each text fails on the whole-text rule. For example, strtof reads the "1" of "1e" and leaves
  // "e" unread, so the result is nullopt.
  for (const char* text : {"", " 1", "\t1", "1 ", "1,5", "abc", "1.5x", "--1", "1e"}) {
    EXPECT_EQ(text::parseCLocaleFloat(text), std::nullopt) << "'" << text << "'";
  }
}

TEST(NumberParsingTest, DoublesFollowTheStrtodGrammarOnTheWholeText) {
  EXPECT_EQ(text::parseCLocaleDouble("179.9"), 179.9);
  EXPECT_EQ(text::parseCLocaleDouble("1e1"), 10.0);
  EXPECT_TRUE(std::isinf(*text::parseCLocaleDouble("1e999")));
  EXPECT_TRUE(std::isnan(*text::parseCLocaleDouble("NaN")));
  for (const char* text : {"", " 30", "30 ", "30deg", "3,5"}) {
    EXPECT_EQ(text::parseCLocaleDouble(text), std::nullopt) << "'" << text << "'";
  }
}

TEST(NumberParsingTest, TheProcessLocaleDoesNotChangeTheGrammar) {
  const char* locales[] = {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "fr_FR"};
  const char* chosen = nullptr;
  for (const char* name : locales) {
    // setlocale returns nullptr when a locale is not installed; the first installed name is kept,
    // and if none is installed the test is skipped.
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  // Both values are parsed while the comma locale is active.
  const auto restored = text::parseCLocaleDouble("1.5");
  const auto comma = text::parseCLocaleDouble("1,5");
  // Set back to "C" before any assertion, so tests that run later in the same process are not
  // affected.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(restored, 1.5);
  // "1,5" is still rejected even though the active locale uses a comma.
  EXPECT_EQ(comma, std::nullopt);
}

}  // namespace
}  // namespace orvanel
