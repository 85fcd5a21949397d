#include "platform/text/grapheme_count.h"

#include <gtest/gtest.h>

namespace orvanel::text {
namespace {

TEST(GraphemeCountTest, CountsUserPerceivedCharacters) {
  struct Case {
    const char* text;
    std::size_t count;
  };
  const Case cases[] = {
      {"", 0},
      {"Arm", 3},
      {"Cafe\xCC\x81", 4},                      // e + combining acute
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},  // flag: two regional indicators
      {"\r\n", 1},
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 1},  // ZWJ sequence
      {"a\xFF"
       "b",
       3},  // a malformed byte counts as one
  };
  for (const Case& c : cases)
    EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
}

}  // namespace
}  // namespace orvanel::text
