/*
 * Checks that writeCanonicalJson always produces the same text for a given value. Object keys are
 * sorted by byte and indented by two spaces, numbers take their shortest form, and slashes and
 * control characters are escaped. The output ends in exactly one line feed, and invalid UTF-8
 * becomes U+FFFD. A NaN or infinity anywhere in the tree throws JsonError of kind notWritable.
 */
#include "platform/json/canonical_json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/json/json_error.h"

namespace orvanel::json {
namespace {

TEST(CanonicalJsonWriterTest, WritesSortedIndentedDocumentWithOneFinalLineFeed) {
  // The inner object is given y before x and is written x first, so sorting reaches nested
  // objects. Empty containers stay on one line as [] and {}.
  nlohmann::json document = {
      {"schema", "org.orvanel.orvanel-render/parts"},
      {"version", 1},
      {"cells", nlohmann::json::array({nlohmann::json::object({{"y", 2}, {"x", 1}}), 3})},
      {"empty_list", nlohmann::json::array()},
      {"empty_object", nlohmann::json::object()},
      {"label", nullptr},
      {"flag", true},
  };
  EXPECT_EQ(writeCanonicalJson(document),
            "{\n"
            "  \"cells\": [\n"
            "    {\n"
            "      \"x\": 1,\n"
            "      \"y\": 2\n"
            "    },\n"
            "    3\n"
            "  ],\n"
            "  \"empty_list\": [],\n"
            "  \"empty_object\": {},\n"
            "  \"flag\": true,\n"
            "  \"label\": null,\n"
            "  \"schema\": \"org.orvanel.orvanel-render\\/parts\",\n"
            "  \"version\": 1\n"
            "}\n");
}

// Keys compare as raw bytes, not by locale. 'B' (0x42) comes before '_' (0x5F), which comes before
// 'a' (0x61). The key that starts with byte 0xC3 sorts after every ASCII key.
TEST(CanonicalJsonWriterTest, OrdersKeysByBytes) {
  const nlohmann::json document = {{"a", 1}, {"B", 2}, {"\xC3\xA9", 3}, {"_", 4}};
  EXPECT_EQ(writeCanonicalJson(document),
            "{\n  \"B\": 2,\n  \"_\": 4,\n  \"a\": 1,\n  \"\xC3\xA9\": 3\n}\n");
}

TEST(CanonicalJsonWriterTest, WritesNumbersInShortestReadableText) {
  struct Case {
    nlohmann::json value;
    const char* text;
  };
  // Negative zero keeps its sign, and 1e21 takes the exponent form with a plus sign. The 64-bit
  // extremes print every digit, so integers are not written through a double. 16777217.0f is
  // 16777216 before the call, because a float has a 24-bit significand.
  const Case cases[] = {
      {0.1, "0.1\n"},
      {1.0, "1\n"},
      {-0.0, "-0\n"},
      {1e21, "1e+21\n"},
      {123456.789, "123456.789\n"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808\n"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615\n"},
      {jsonNumberForFloat(0.1f), "0.1\n"},
      {jsonNumberForFloat(16777217.0f), "16777216\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writeCanonicalJson(c.value), c.text) << c.text;
  }
  // 0.1f widens to the double 0.100000001490116..., yet it is written as 0.1 and reads back as the
  // same float. The shortest text is therefore chosen at float precision.
  EXPECT_EQ(static_cast<float>(jsonNumberForFloat(0.1f)), 0.1f);
}

TEST(CanonicalJsonWriterTest, EscapesSlashQuotesAndControlCharacters) {
  EXPECT_EQ(writeCanonicalJson("a/b\"c\\d\n\t\r\b\f\x01\x1f"),
            "\"a\\/b\\\"c\\\\d\\n\\t\\r\\b\\f\\u0001\\u001f\"\n");
  // Non-ASCII text stays UTF-8; malformed bytes become U+FFFD instead of corrupting the output.
  EXPECT_EQ(writeCanonicalJson("Gr\xC3\xBC\xC3\x9F\xF0\x9F\x98\x80"),
            "\"Gr\xC3\xBC\xC3\x9F\xF0\x9F\x98\x80\"\n");
  // A lone 0xFF byte, and a 0xC3 lead byte cut off at the end of the string, each become one
  // replacement character.
  EXPECT_EQ(writeCanonicalJson("a\xFF"
                               "b\xC3"),
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"\n");
  // Each of the three bytes becomes its own replacement character, not one for the whole sequence.
  EXPECT_EQ(writeCanonicalJson("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"\n");
}

TEST(CanonicalJsonWriterTest, RefusesNonFiniteNumbersAnywhere) {
  for (const double number : {std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()}) {
    // The bad number sits inside an array, after a valid member, so the check must walk every
    // level of the tree.
    const nlohmann::json document = {{"ok", 1}, {"list", {1.0, number}}};
    try {
      writeCanonicalJson(document);
      FAIL() << "a non-finite number was written";
    } catch (const JsonError& error) {
      EXPECT_EQ(error.kind(), JsonError::Kind::notWritable);
    }
  }
}

}  // namespace
}  // namespace orvanel::json
