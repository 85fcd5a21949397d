#include "platform/json/json_parser.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/json_error.h"

namespace orvanel::json {
namespace {

JsonError::Kind parseFailure(std::string_view text, std::size_t limit,
                             std::size_t depth = kMaximumNestingDepth) {
  try {
    parseJson(text, limit, depth);
  } catch (const JsonError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "parsed: " << text.substr(0, 40);
  return JsonError::Kind::notWritable;
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonParserTest, ChecksTheSizeLimitBeforeParsing) {
  const std::string text = "{\"a\": 1}";
  EXPECT_EQ(parseJson(text, text.size())["a"], 1);
  // One byte over the limit is refused even though the text is not JSON at all.
  EXPECT_EQ(parseFailure("not json", 7), JsonError::Kind::tooLarge);
}

TEST(JsonParserTest, BoundsTheNestingDepth) {
  EXPECT_NO_THROW(parseJson(nested(kMaximumNestingDepth), 1 << 20));
  EXPECT_EQ(parseFailure(nested(kMaximumNestingDepth + 1), 1 << 20), JsonError::Kind::tooDeep);
  // Very deep input is refused by the scan, without reaching the parser.
  EXPECT_EQ(parseFailure(std::string(4'000'000, '['), 1 << 23), JsonError::Kind::tooDeep);
  // Brackets inside strings, escaped quotes included, do not count.
  EXPECT_NO_THROW(parseJson("[\"[[[[\\\"[[[[\"]", 100, 1));
  EXPECT_EQ(parseFailure("{\"a\": {\"b\": 1}}", 100, 1), JsonError::Kind::tooDeep);
}

TEST(JsonParserTest, RefusesMalformedTextWithThePlace) {
  for (const char* text :
       {"", "{", "{\"a\": 1} x", "[1,]", "/* c */ 1", "{'a': 1}", "[1e400]", "\"\xFF\""}) {
    EXPECT_EQ(parseFailure(text, 100), JsonError::Kind::malformed) << text;
  }
  try {
    parseJson("{\"a\": tru}", 100);
  } catch (const JsonError& error) {
    EXPECT_EQ(error.description().rfind("Parse error at line 1, column", 0), 0u)
        << error.description();
    EXPECT_EQ(error.description().back(), '.');
  }
}

TEST(JsonParserTest, MessagesQuoteUnreadableBytesAsReplacementCharacters) {
  // The parser's message quotes the bytes it read last; they are not UTF-8 here.
  try {
    parseJson("{\"a\": \xFF\xFE}", 100);
    FAIL() << "parsed";
  } catch (const JsonError& error) {
    const std::string message = error.description();
    EXPECT_EQ(message.find('\xFF'), std::string::npos) << message;
    EXPECT_NE(message.find("\xEF\xBF\xBD"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace orvanel::json
