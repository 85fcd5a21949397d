#include "platform/text/whitespace.h"

#include <gtest/gtest.h>

namespace orvanel::text {
namespace {

TEST(WhitespaceTest, TrimsTheWhiteSpaceSetAtBothEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"  Arm  ", "Arm"},
      {"\t\n\v\f\rArm\r\n", "Arm"},
      {"\xC2\x85"
       "Arm\xC2\xA0",
       "Arm"},  // U+0085, U+00A0
      {"\xE3\x80\x80"
       "Arm\xE2\x80\x8A",
       "Arm"},                     // U+3000, U+200A
      {"Upper Arm", "Upper Arm"},  // inner blanks stay
      {"\xE2\x80\x8B"
       "Arm",
       "\xE2\x80\x8B"
       "Arm"},  // U+200B is not a space separator
      {"\xE2\x80\xA8"
       "Arm",
       "\xE2\x80\xA8"
       "Arm"},                    // U+2028 is not in the set
      {"\xFF Arm ", "\xFF Arm"},  // a malformed byte ends trimming
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trimmed(c.text), c.trimmed) << c.text;
}

TEST(WhitespaceTest, BlankMeansNothingRemains) {
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r\n\xE2\x80\x80"));
  EXPECT_FALSE(isBlank(" x "));
  EXPECT_FALSE(isBlank("\xE2\x80\x8B"));
}

}  // namespace
}  // namespace orvanel::text
