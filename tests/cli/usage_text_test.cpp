/*
 * Checks the command-line usage text two ways: byte for byte against a golden fixture file, and by
 * shape, as ASCII lines ending in the --help line with no line feed after it.
 */
#include "cli/usage_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace orvanel {
namespace {

std::string readFixture(const std::string& name) {
  // Binary mode keeps the fixture's line endings as stored, so the comparison covers them exactly.
  std::ifstream file(std::string(ORVANEL_FIXTURES_DIR) + "/cli/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(UsageTextTest, MatchesTheGoldenBytes) {
  const std::string golden = readFixture("usage.txt");
  ASSERT_EQ(golden.size(), 1924u);
  EXPECT_EQ(usageText(), golden);
}

TEST(UsageTextTest, IsThirtyAsciiLinesWithoutFinalLineFeed) {
  std::size_t lineFeeds = 0;
  for (const char c : usageText()) {
    ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    lineFeeds += c == '\n' ? 1 : 0;
  }
  // Twenty-nine line feeds and none after the last line make thirty lines.
  EXPECT_EQ(lineFeeds, 29u);
  EXPECT_TRUE(usageText().ends_with("  --help                       Show this help."));
}

}  // namespace
}  // namespace orvanel
