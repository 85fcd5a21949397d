/*
 * Checks PoseSeriesStagingDirectory, which builds a page series in a hidden folder beside the
 * target and moves it into place only on commit. create makes any missing parent and the staging
 * folder, writeFile adds pages and the index to it, and commit moves it to the target name. If the
 * object is destroyed uncommitted, the staging folder is removed. Targets that already exist,
 * including ones that appear during staging, are refused with a FileError and left untouched.
 */
#include "render/pose_series_staging_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/fs/file_error.h"
#include "platform/fs/owned_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

// Lists only immediate entries by file name, so tests can compare whole folder contents as sets.
std::set<std::string> namesIn(const stdfs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string readFile(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PoseSeriesStagingDirectoryTest : public testing::Test {
 protected:
  // Each test gets a fresh temporary root owned by the fixture.
  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("pose-series-test-");
  stdfs::path root() const { return scratch_.path(); }
};

TEST_F(PoseSeriesStagingDirectoryTest, AssemblesHiddenBesideTheTargetAndMovesIntoPlace) {
  const stdfs::path target = root() / "out" / "series";
  auto staging = PoseSeriesStagingDirectory::create(target);
  ASSERT_TRUE(stdfs::is_directory(root() / "out"));
  const std::string stagingName = staging.path().filename().string();
  // The staging name is a dot, the target's name, .orvanel-staging- and a 36-character suffix, and
  // it sits in the target's own parent.
  EXPECT_EQ(stagingName.rfind(".series.orvanel-staging-", 0), 0u) << stagingName;
  EXPECT_EQ(stagingName.size(), std::string(".series.orvanel-staging-").size() + 36);
  EXPECT_EQ(staging.path().parent_path(), root() / "out");

  for (int page = 1; page <= 3; ++page) {
    staging.writeFile(poseSeriesPageFileName(page), "png " + std::to_string(page));
  }
  staging.writeFile(kPoseSeriesIndexFileName, "{}\n");
  // Nothing exists at the target until commit.
  EXPECT_FALSE(stdfs::exists(target));
  staging.commit();

  // After commit the staging folder is gone from the parent, and only the target remains.
  EXPECT_EQ(namesIn(root() / "out"), std::set<std::string>{"series"});
  EXPECT_EQ(namesIn(target), (std::set<std::string>{"page-0001.png", "page-0002.png",
                                                    "page-0003.png", "contact-sheet.json"}));
  EXPECT_EQ(readFile(target / "page-0002.png"), "png 2");
}

TEST_F(PoseSeriesStagingDirectoryTest, ExistingTargetsAreRefusedUntouched) {
  const stdfs::path file = root() / "file";
  std::ofstream(file) << "keep";
  const stdfs::path folder = root() / "folder";
  stdfs::create_directory(folder);
  const stdfs::path link = root() / "dangling";
  ASSERT_EQ(::symlink("nowhere", link.c_str()), 0);
  // A dangling symlink and a folder path with a trailing separator count as existing targets as
  // well.
  for (const stdfs::path& target : {file, folder, link, folder / ""}) {
    SCOPED_TRACE(target.string());
    try {
      PoseSeriesStagingDirectory::create(target);
      ADD_FAILURE() << "no error";
    } catch (const fs::FileError& error) {
      EXPECT_EQ(error.description(),
                "The file couldn't be saved because a file with the same name already exists.");
    }
  }
  // No refused create left a staging folder behind.
  EXPECT_EQ(namesIn(root()), (std::set<std::string>{"file", "folder", "dangling"}));
  EXPECT_EQ(readFile(file), "keep");
  EXPECT_TRUE(namesIn(folder).empty());
}

TEST_F(PoseSeriesStagingDirectoryTest, AbandonedStagingIsRemovedAndTheParentStays) {
  const stdfs::path target = root() / "new-parent" / "series";
  {
    auto staging = PoseSeriesStagingDirectory::create(target);
    staging.writeFile(poseSeriesPageFileName(1), "page one");
  }
  // The parent made by create stays, while the uncommitted staging folder and its page are
  // removed.
  EXPECT_TRUE(stdfs::is_directory(root() / "new-parent"));
  EXPECT_TRUE(namesIn(root() / "new-parent").empty());
}

TEST_F(PoseSeriesStagingDirectoryTest, TargetCreatedMeanwhileIsNeverReplaced) {
  const stdfs::path target = root() / "series";
  {
    auto staging = PoseSeriesStagingDirectory::create(target);
    staging.writeFile(kPoseSeriesIndexFileName, "{}\n");
    // Another writer creating the target between create and commit.
    stdfs::create_directory(target);
    std::ofstream(target / "theirs") << "other process";
    EXPECT_THROW(staging.commit(), fs::FileError);
  }
  // The failed commit leaves the other writer's folder as it was, and the staging folder is still
  // removed at scope end.
  EXPECT_EQ(namesIn(root()), std::set<std::string>{"series"});
  EXPECT_EQ(namesIn(target), std::set<std::string>{"theirs"});
}

TEST_F(PoseSeriesStagingDirectoryTest, EveryRunStagesUnderItsOwnName) {
  auto first = PoseSeriesStagingDirectory::create(root() / "a");
  auto second = PoseSeriesStagingDirectory::create(root() / "a");
  // Each run stages under its own name, so two runs for one target never share a folder. The first
  // commit wins, and a later commit or create for the same target is refused.
  EXPECT_NE(first.path(), second.path());
  first.commit();
  EXPECT_THROW(second.commit(), fs::FileError);
  EXPECT_THROW(PoseSeriesStagingDirectory::create(root() / "a"), fs::FileError);
}

TEST(PoseSeriesPageFileName, IsZeroPaddedToFourDigits) {
  EXPECT_EQ(poseSeriesPageFileName(1), "page-0001.png");
  EXPECT_EQ(poseSeriesPageFileName(12), "page-0012.png");
  // 256 is also the largest page count the planner accepts, so four digits are enough.
  EXPECT_EQ(poseSeriesPageFileName(256), "page-0256.png");
}

}  // namespace
}  // namespace orvanel
