#include "platform/fs/path_status.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <fstream>
#include <regex>
#include <set>

#include "platform/fs/owned_directory.h"
#include "platform/fs/uuid_text.h"

namespace orvanel::fs {
namespace {

TEST(PathStatusTest, ReportsWhatAPathNamesWithoutFollowingLinks) {
  OwnedDirectory folder = OwnedDirectory::createTemporary("orvanel-status-");
  const auto file = folder.path() / "file";
  std::ofstream(file) << "x";
  std::filesystem::create_symlink(file, folder.path() / "link");
  std::filesystem::create_symlink(folder.path() / "none", folder.path() / "dangling");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(pathKind(file), PathKind::regularFile);
  EXPECT_EQ(pathKind(folder.path()), PathKind::directory);
  EXPECT_EQ(pathKind(folder.path() / "link"), PathKind::symbolicLink);
  EXPECT_EQ(pathKind(folder.path() / "fifo"), PathKind::other);
  EXPECT_EQ(pathKind(folder.path() / "none"), PathKind::missing);
  EXPECT_EQ(pathKind(file / "below"), PathKind::missing);
  EXPECT_TRUE(pathExists(folder.path() / "dangling"));
  EXPECT_FALSE(pathExists(folder.path() / "none"));
}

TEST(UuidTextTest, IsUpperCaseAndNew) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string text = makeUuidText();
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace orvanel::fs
