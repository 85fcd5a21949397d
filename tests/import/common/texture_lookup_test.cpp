#include "import/common/texture_lookup.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanel::import::detail {
namespace {

// What the texture lookup opens for each form of path: as written below each search folder, or
// (for a path not followed as written) its file name alone; "" when nothing is looked up.
TEST(TextureLookupTest, PathLookedUpForEachFormOfTexturePath) {
  struct Case {
    std::string written;
    const char* filePath;  // STL, PLY, USD and the Assimp formats
    const char* url;       // scene archives, which write URLs
  };
  const Case cases[] = {
      {"tex/a.png", "tex/a.png", "tex/a.png"},
      {"./a.png", "a.png", "a.png"},
      {"tex/../a.png", "a.png", "a.png"},
      {"../a.png", "a.png", "a.png"},
      {"tex\\a.png", "tex/a.png", "tex/a.png"},
      {"/abs/a.png", "a.png", "a.png"},
      {"C:/tex/a.png", "a.png", "a.png"},
      {"C:\\tex\\a.png", "a.png", "a.png"},
      {"%2e%2e/a.png", "%2e%2e/a.png", "a.png"},
      {"a%20b.png", "a%20b.png", "a b.png"},
      {"tex/100%.png", "tex/100%.png", "100%.png"},
      {"", "", ""},
      {"//host/a.png", "a.png", "a.png"},
      {"~/a.png", "a.png", "a.png"},
      {"x:y/a.png", "a.png", "a.png"},
      {"tex/a.png?v=1", "tex/a.png?v=1", "a.png?v=1"},
      {"file:///C:/tex/a%20b.png", "a b.png", "a b.png"},
      {std::string("a.png\0b", 7), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("written: " + c.written);
    EXPECT_EQ(TextureLookup::lookupPath(c.written, {}), std::filesystem::path(c.filePath));
    EXPECT_EQ(TextureLookup::lookupPath(c.written, {.uriReference = true}),
              std::filesystem::path(c.url));
  }
}

}  // namespace
}  // namespace orvanel::import::detail
