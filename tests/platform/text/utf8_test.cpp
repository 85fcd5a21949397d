#include "platform/text/utf8.h"

#include <gtest/gtest.h>

namespace orvanel::text {
namespace {

TEST(Utf8Test, ReplacesEachMalformedByteAndKeepsWellFormedText) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string r(kReplacementCharacter);
  const Case cases[] = {
      {"plain", "plain"},
      {"Caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3", r},                          // truncated at the end
      {"\xE0\x80\xAF", r + r + r},          // overlong form
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\x80\x80", r + r},                  // stray continuation bytes
  };
  for (const Case& c : cases)
    EXPECT_EQ(validUtf8(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace orvanel::text
