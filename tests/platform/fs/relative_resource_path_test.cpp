#include "platform/fs/relative_resource_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs/confined_file.h"

namespace orvanel::fs {
namespace {

// The rules the readers give: glTF URIs, MTL paths, file URLs of SCN archives, file paths of
// USD, FBX, SCN and texture names, USDZ entry names.
constexpr RelativePathRules kGltf{.uriReference = true,
                                  .backslash = Backslash::refused,
                                  .parentStepsKept = false,
                                  .tildeAndColon = TildeAndColon::ordinary};
constexpr RelativePathRules kMtl{.uriReference = true,
                                 .tildeAndColon = TildeAndColon::writtenTildeRefused};
constexpr RelativePathRules kFileUrl{.uriReference = true};
constexpr RelativePathRules kFilePath{};
constexpr RelativePathRules kUsdzEntry{.parentStepsKept = false};

std::string verdict(std::string_view written, const RelativePathRules& rules) {
  const RelativeResourcePath path = parseRelativeResourcePath(written, rules);
  switch (path.refusal) {
    case RelativePathRefusal::none:
      return path.text();
    case RelativePathRefusal::empty:
      return "!empty";
    case RelativePathRefusal::nulCharacter:
      return "!nul";
    case RelativePathRefusal::absolute:
      return "!absolute";
    case RelativePathRefusal::host:
      return "!host";
    case RelativePathRefusal::driveLetter:
      return "!drive";
    case RelativePathRefusal::scheme:
      return "!scheme";
    case RelativePathRefusal::homeFolder:
      return "!home";
    case RelativePathRefusal::queryOrFragment:
      return "!query";
    case RelativePathRefusal::invalidEscape:
      return "!escape";
    case RelativePathRefusal::backslash:
      return "!backslash";
    case RelativePathRefusal::parentStep:
      return "!parent";
  }
  return "?";
}

TEST(RelativeResourcePathTest, EveryFormOfPathUnderEachFormatsRules) {
  struct Case {
    std::string written;
    const char* gltf;
    const char* mtl;
    const char* fileUrl;
    const char* filePath;
    const char* usdzEntry;
  };
  // clang-format off
  const Case cases[] = {
      {"a/b.png",        "a/b.png",     "a/b.png",    "a/b.png",    "a/b.png",     "a/b.png"},
      {"./a.png",        "a.png",       "a.png",      "a.png",      "a.png",       "a.png"},
      {"a/./b//c.png/",  "a/b/c.png",   "a/b/c.png",  "a/b/c.png",  "a/b/c.png",   "a/b/c.png"},
      {"a/../b.png",     "!parent",     "a/../b.png", "a/../b.png", "a/../b.png",  "!parent"},
      {"../a.png",       "!parent",     "../a.png",   "../a.png",   "../a.png",    "!parent"},
      {"a\\b.png",       "!backslash",  "a/b.png",    "a/b.png",    "a/b.png",     "a/b.png"},
      {"/abs/a.png",     "!absolute",   "!absolute",  "!absolute",  "!absolute",   "!absolute"},
      {"\\abs\\a.png",   "!backslash",  "!absolute",  "!absolute",  "!absolute",   "!absolute"},
      {"C:/a.png",       "!drive",      "!drive",     "!drive",     "!drive",      "!drive"},
      {"C:\\a.png",      "!drive",      "!drive",     "!drive",     "!drive",      "!drive"},
      {"c:a.png",        "!drive",      "!drive",     "!drive",     "!drive",      "!drive"},
      {"%2e%2e/a.png",   "!parent",     "../a.png",   "../a.png",   "%2e%2e/a.png", "%2e%2e/a.png"},
      {"a%20b.png",      "a b.png",     "a b.png",    "a b.png",    "a%20b.png",   "a%20b.png"},
      {"a%zz.png",       "!escape",     "!escape",    "!escape",    "a%zz.png",    "a%zz.png"},
      {"a%FF.png",       "!escape",     "!escape",    "!escape",    "a%FF.png",    "a%FF.png"},
      {"a%5Cb.png",      "!backslash",  "a/b.png",    "a/b.png",    "a%5Cb.png",   "a%5Cb.png"},
      {"%2Fabs.png",     "!absolute",   "!absolute",  "!absolute",  "%2Fabs.png",  "%2Fabs.png"},
      {"%2F%2Fhost/a",   "!host",       "!host",      "!host",      "%2F%2Fhost/a", "%2F%2Fhost/a"},
      {"",               "!empty",      "!empty",     "!empty",     "!empty",      "!empty"},
      {".",              "!empty",      "!empty",     "!empty",     "!empty",      "!empty"},
      {"./",             "!empty",      "!empty",     "!empty",     "!empty",      "!empty"},
      {"//host/a.png",   "!host",       "!host",      "!host",      "!host",       "!host"},
      {"\\\\host\\a.png", "!backslash",  "!host",      "!host",      "!host",       "!host"},
      {"file:///a.png",  "!scheme",     "!scheme",    "!scheme",    "!scheme",     "!scheme"},
      {"http://host/a.png", "!scheme",  "!scheme",    "!scheme",    "!scheme",     "!scheme"},
      {"tri:a.bin",      "!scheme",     "!scheme",    "!scheme",    "!scheme",     "!scheme"},
      {"1a:b.png",       "!scheme",     "!scheme",    "!scheme",    "!scheme",     "!scheme"},
      {"tex/a:b.png",    "tex/a:b.png", "tex/a:b.png", "tex/a:b.png", "tex/a:b.png", "tex/a:b.png"},
      {"./a:b.png",      "a:b.png",     "a:b.png",    "a:b.png",    "a:b.png",     "a:b.png"},
      // "~" and an encoded ":" are ordinary characters where no shell or drive is meant.
      {"~/a.png",        "~/a.png",     "!home",      "!home",      "!home",       "!home"},
      {"~tri.bin",       "~tri.bin",    "!home",      "!home",      "!home",       "!home"},
      {"a/~tri.bin",     "a/~tri.bin",  "a/~tri.bin", "a/~tri.bin", "a/~tri.bin",  "a/~tri.bin"},
      {"%7Etri.bin",     "~tri.bin",    "~tri.bin",   "!home",      "%7Etri.bin",  "%7Etri.bin"},
      {"a%3Atri.bin",    "a:tri.bin",   "a:tri.bin",  "!drive",     "a%3Atri.bin", "a%3Atri.bin"},
      {"C%3A/a.png",     "C:/a.png",    "C:/a.png",   "!drive",     "C%3A/a.png",  "C%3A/a.png"},
      {"a.png?v=1",      "!query",      "!query",     "!query",     "a.png?v=1",   "a.png?v=1"},
      {"a.png#x",        "!query",      "!query",     "!query",     "a.png#x",     "a.png#x"},
      {std::string("a\0b.png", 7), "!nul", "!nul",   "!nul",       "!nul",        "!nul"},
      {"a%00b.png",      "!nul",        "!nul",       "!nul",       "a%00b.png",   "a%00b.png"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("written: " + c.written);
    EXPECT_EQ(verdict(c.written, kGltf), c.gltf);
    EXPECT_EQ(verdict(c.written, kMtl), c.mtl);
    EXPECT_EQ(verdict(c.written, kFileUrl), c.fileUrl);
    EXPECT_EQ(verdict(c.written, kFilePath), c.filePath);
    EXPECT_EQ(verdict(c.written, kUsdzEntry), c.usdzEntry);
  }
}

TEST(RelativeResourcePathTest, FileNameOfAPathNotFollowedAsWritten) {
  EXPECT_EQ(writtenFileName("C:\\textures\\wood.png", kFilePath), "wood.png");
  EXPECT_EQ(writtenFileName("/Users/me/a%20b.png", kFilePath), "a%20b.png");
  EXPECT_EQ(writtenFileName("/Users/me/a%20b.png", kMtl), "a b.png");
  EXPECT_EQ(writtenFileName("../", kFilePath), "");
}

// Paths of a package's entries are confined to its top by the same check as files to a folder.
TEST(RelativeResourcePathTest, ConfinedBelowTheTopOfATreeOfRelativePaths) {
  EXPECT_EQ(pathInsideRoot({}, "sub/../b.png"), std::filesystem::path("b.png"));
  EXPECT_EQ(pathInsideRoot({}, "sub/b.png"), std::filesystem::path("sub/b.png"));
  EXPECT_EQ(pathInsideRoot({}, "sub/../../b.png"), std::nullopt);
  EXPECT_EQ(pathInsideRoot({}, "sub/.."), std::nullopt);
}

}  // namespace
}  // namespace orvanel::fs
