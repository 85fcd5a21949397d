#include "platform/fs/atomic_file_writer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

#include "platform/fs/file_error.h"
#include "platform/fs/owned_directory.h"

namespace orvanel::fs {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

std::size_t entryCount(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

class AtomicFileWriterTest : public ::testing::Test {
 protected:
  OwnedDirectory folder_ = OwnedDirectory::createTemporary("orvanel-write-test-");
};

TEST_F(AtomicFileWriterTest, CreatesParentsAndWritesWithModeLessUmask) {
  const auto target = folder_.path() / "a" / "b" / "render.png";
  const mode_t previous = ::umask(027);
  writeFileAtomically(target, std::string("PNG\0data", 8));
  ::umask(previous);
  EXPECT_EQ(contents(target), std::string("PNG\0data", 8));
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(entryCount(target.parent_path()), 1u);
}

TEST_F(AtomicFileWriterTest, ReplacesAnExistingFileAndALinkWithoutFollowingIt) {
  const auto target = folder_.path() / "out.png";
  writeFileAtomically(target, "old");
  writeFileAtomically(target, "new");
  EXPECT_EQ(contents(target), "new");

  const auto elsewhere = folder_.path() / "elsewhere.txt";
  writeFileAtomically(elsewhere, "keep");
  const auto link = folder_.path() / "link.png";
  std::filesystem::create_symlink(elsewhere, link);
  writeFileAtomically(link, "image");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(contents(link), "image");
  EXPECT_EQ(contents(elsewhere), "keep");
}

TEST_F(AtomicFileWriterTest, FailureLeavesTargetAndNoTemporaryFile) {
  const auto target = folder_.path() / "busy";
  std::filesystem::create_directories(target / "inside");
  try {
    writeFileAtomically(target, "bytes");
    FAIL() << "a folder was replaced";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::ioFailure);
    EXPECT_NE(error.errorCode(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
  EXPECT_EQ(entryCount(folder_.path()), 1u);
}

}  // namespace
}  // namespace orvanel::fs
