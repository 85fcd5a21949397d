#include "platform/fs/owned_directory.h"

#include <gtest/gtest.h>
#include <fstream>

#include "platform/fs/file_error.h"
#include "platform/fs/path_status.h"

namespace orvanel::fs {
namespace {

TEST(OwnedDirectoryTest, RemovesItsTreeButNotWhatLinksPointTo) {
  OwnedDirectory outside = OwnedDirectory::createTemporary("orvanel-outside-");
  std::ofstream(outside.path() / "precious.txt") << "keep";
  std::filesystem::path removedPath;
  {
    OwnedDirectory owned = OwnedDirectory::createTemporary("orvanel-owned-");
    removedPath = owned.path();
    std::filesystem::create_directories(owned.path() / "a" / "b");
    std::ofstream(owned.path() / "a" / "b" / "file.bin") << "x";
    std::filesystem::create_directory_symlink(outside.path(), owned.path() / "a" / "folder-link");
    std::filesystem::create_symlink(outside.path() / "precious.txt", owned.path() / "file-link");
  }
  EXPECT_EQ(pathKind(removedPath), PathKind::missing);
  EXPECT_EQ(pathKind(outside.path() / "precious.txt"), PathKind::regularFile);
}

TEST(OwnedDirectoryTest, RemovesDeepTreesWithoutRecursion) {
  OwnedDirectory owned = OwnedDirectory::createTemporary("orvanel-deep-");
  std::filesystem::path deep = owned.path();
  for (int level = 0; level < 200; ++level)
    deep /= "d";
  std::filesystem::create_directories(deep);
  const std::filesystem::path path = owned.path();
  owned.remove();
  EXPECT_TRUE(owned.path().empty());
  EXPECT_EQ(pathKind(path), PathKind::missing);
}

TEST(OwnedDirectoryTest, OwnershipMovesAndCanBeReleased) {
  OwnedDirectory first = OwnedDirectory::createTemporary("orvanel-move-");
  const std::filesystem::path path = first.path();
  OwnedDirectory second = std::move(first);
  EXPECT_EQ(second.path(), path);
  const std::filesystem::path kept = second.release();
  { OwnedDirectory gone = std::move(second); }
  EXPECT_EQ(pathKind(kept), PathKind::directory);
  removeTree(kept);
  EXPECT_EQ(pathKind(kept), PathKind::missing);
  EXPECT_NO_THROW(removeTree(kept));
}

TEST(OwnedDirectoryTest, ExclusiveCreationRefusesAnExistingPath) {
  OwnedDirectory parent = OwnedDirectory::createTemporary("orvanel-exclusive-");
  const auto path = parent.path() / "run";
  OwnedDirectory run = OwnedDirectory::createExclusive(path);
  try {
    OwnedDirectory::createExclusive(path);
    FAIL() << "an existing folder was taken over";
  } catch (const FileError& error) {
    EXPECT_EQ(error.errorCode(), EEXIST);
  }
  EXPECT_EQ(pathKind(path), PathKind::directory);
}

}  // namespace
}  // namespace orvanel::fs
