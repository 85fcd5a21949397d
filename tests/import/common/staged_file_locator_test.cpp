#include "import/common/staged_file_locator.h"

#include <gtest/gtest.h>

#include "support/temporary_test_directory.h"

namespace orvanel::import::detail {
namespace {

namespace stdfs = std::filesystem;

struct LocateCase {
  const char* referrer;
  const char* reference;
  std::optional<stdfs::path> expected;
};

// An import root as the import service leaves it for a model at /kit/assets/scene.usda with the
// kit /kit as asset directory (its tree staged over the model's) and a folder of its own.
class StagedFileLocatorTest : public ::testing::Test {
 protected:
  StagedFileLocatorTest() {
    stage("scene.usda", "/kit/assets/scene.usda");
    stage("sub/part.usda", "/kit/assets/sub/part.usda");
    stage("look.usda", "/kit/assets/look.usda");
    stage("look.usda", "/kit/look.usda");  // the kit's file of the same path took its place
    stage("common/axis.usda", "/kit/common/axis.usda");
    stage("extras/far.usda", "/kit/extras/deep/far.usda");
    stage("~/far.usda", "/kit/assets/~/far.usda");
  }

  void stage(const stdfs::path& staged, const stdfs::path& source) {
    root.writeFile(staged);
    record->noteCopy(staged, source);
  }

  StagedFileLocator locator() const {
    return StagedFileLocator(root.path(), record, {root.path(), root.path() / "extras", "/kit"});
  }

  testing::TemporaryTestDirectory root;
  std::shared_ptr<fs::StagingRecord> record = std::make_shared<fs::StagingRecord>(root.path());
};

TEST_F(StagedFileLocatorTest, PathsAreFollowedFromWhereTheNamingFileCameFrom) {
  const LocateCase cases[] = {
      {"scene.usda", "sub/part.usda", stdfs::path("sub/part.usda")},
      {"sub/part.usda", "../scene.usda", stdfs::path("scene.usda")},
      {"sub/part.usda", "..\\scene.usda", stdfs::path("scene.usda")},
      // Out of the model's folder into the kit: its staged copy.
      {"scene.usda", "../common/axis.usda", stdfs::path("common/axis.usda")},
      {"common/axis.usda", "../assets/sub/part.usda", stdfs::path("sub/part.usda")},
      // The model's own look.usda was replaced by the kit's: never the other file.
      {"scene.usda", "look.usda", std::nullopt},
      // Beyond everything staged, absolute, or a URL: by file name in the import root's folders.
      {"scene.usda", "../../elsewhere/far.usda", stdfs::path("extras/far.usda")},
      {"scene.usda", "/abs/far.usda", stdfs::path("extras/far.usda")},
      {"scene.usda", "http://host/far.usda", stdfs::path("extras/far.usda")},
      {"scene.usda", "C:\\assets\\far.usda", stdfs::path("extras/far.usda")},
      // A path from a home folder is never followed as written, though a folder "~" was staged.
      {"scene.usda", "~/far.usda", stdfs::path("extras/far.usda")},
      {"scene.usda", "../../elsewhere/missing.usda", std::nullopt},
      {"scene.usda", "sub", std::nullopt},  // a folder is no file
      {"scene.usda", "..", std::nullopt},
      {"scene.usda", "", std::nullopt},
  };
  const StagedFileLocator found = locator();
  for (const LocateCase& c : cases) {
    EXPECT_EQ(found.locate(c.referrer, c.reference), c.expected)
        << c.referrer << " names " << c.reference;
    // Only the replaced file is told apart from one that is missing.
    EXPECT_EQ(found.namesReplacedFile(c.referrer, c.reference),
              std::string_view(c.reference) == "look.usda")
        << c.referrer << " names " << c.reference;
  }
}

TEST_F(StagedFileLocatorTest, WithoutARecordEachFileIsItsOwnSource) {
  const StagedFileLocator unstaged(root.path(), nullptr, {root.path() / "extras"});
  const LocateCase cases[] = {
      {"sub/part.usda", "../look.usda", stdfs::path("look.usda")},
      {"scene.usda", "../common/far.usda", stdfs::path("extras/far.usda")},
      {"scene.usda", "../kit/axis.usda", std::nullopt},  // common/ is not searched by name
  };
  for (const LocateCase& c : cases) {
    EXPECT_EQ(unstaged.locate(c.referrer, c.reference), c.expected)
        << c.referrer << " names " << c.reference;
  }
  // A record of another folder is not taken for this one.
  const StagedFileLocator other(root.path() / "sub", record, {});
  EXPECT_EQ(other.locate("part.usda", "../scene.usda"), std::nullopt);
}

// Scene archives name files by URL: escapes are decoded before the path is followed, and the name
// looked up is the decoded one.
TEST_F(StagedFileLocatorTest, UrlsAreDecodedWhereTheFormatWritesThem) {
  const StagedFileLocator urls(root.path(), record, {root.path(), root.path() / "extras"},
                               {.uriReference = true});
  const LocateCase cases[] = {
      {"scene.usda", "sub/part%2Eusda", stdfs::path("sub/part.usda")},
      {"scene.usda", "%2E%2E/common/axis.usda", stdfs::path("common/axis.usda")},
      {"scene.usda", "/abs/f%61r.usda", stdfs::path("extras/far.usda")},
      {"scene.usda", "%7E/far.usda", stdfs::path("extras/far.usda")},
  };
  for (const LocateCase& c : cases) {
    EXPECT_EQ(urls.locate(c.referrer, c.reference), c.expected)
        << c.referrer << " names " << c.reference;
  }
  // A NUL ends no name early: nothing is looked up for it.
  EXPECT_EQ(urls.locate("scene.usda", std::string("/abs/far.usda\0x", 15)), std::nullopt);
  EXPECT_EQ(locator().locate("scene.usda", std::string("far.usda\0x", 10)), std::nullopt);
}

}  // namespace
}  // namespace orvanel::import::detail
