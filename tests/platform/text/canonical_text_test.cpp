#include "platform/text/canonical_text.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_set>

namespace orvanel::text {
namespace {

const std::string kComposed = "Caf\xC3\xA9";     // "Café" with U+00E9
const std::string kDecomposed = "Cafe\xCC\x81";  // "Cafe" + U+0301

TEST(CanonicalTextTest, CanonicallyEquivalentTextsAreEqual) {
  EXPECT_EQ(nfc(kDecomposed), kComposed);
  EXPECT_TRUE(canonicallyEqual(kComposed, kDecomposed));
  EXPECT_EQ(canonicalCompare(kComposed, kDecomposed), std::strong_ordering::equal);
  EXPECT_EQ(canonicalHash(kComposed), canonicalHash(kDecomposed));
  EXPECT_FALSE(canonicallyEqual("Arm", "arm"));
  EXPECT_FALSE(canonicallyEqual(kComposed, "Cafe"));

  std::unordered_set<std::string, CanonicalHash, CanonicalEqual> names{kComposed};
  EXPECT_TRUE(names.contains(kDecomposed));
}

TEST(CanonicalTextTest, OrdersByScalarValuesOfTheComposedForm) {
  struct Case {
    std::string smaller;
    std::string larger;
  };
  const Case cases[] = {
      {"B", "a"},                            // ASCII is byte order: upper case first
      {"fbx:10", "fbx:9"},                   // text order, not numeric
      {"Cafe", kDecomposed},                 // a prefix sorts first
      {kDecomposed, "Caf\xC3\xBA"},          // é (U+00E9) before ú (U+00FA) once composed
      {"\xEF\xBD\x81", "\xF0\x9F\x98\x80"},  // U+FF41 before U+1F600
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(canonicalCompare(c.smaller, c.larger) < 0) << c.smaller << " < " << c.larger;
    EXPECT_TRUE(canonicalCompare(c.larger, c.smaller) > 0);
  }
  std::map<std::string, int, CanonicalLess> sorted{{"b", 1}, {kDecomposed, 2}, {"a", 3}};
  EXPECT_EQ(sorted.begin()->first, kDecomposed);
}

}  // namespace
}  // namespace orvanel::text
