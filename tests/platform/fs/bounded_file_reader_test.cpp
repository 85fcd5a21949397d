#include "platform/fs/bounded_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <fstream>

#include "platform/fs/file_error.h"
#include "platform/fs/owned_directory.h"

namespace orvanel::fs {
namespace {

class BoundedFileReaderTest : public ::testing::Test {
 protected:
  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder_.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  FileError::Kind readFailure(const std::filesystem::path& path, std::size_t limit) {
    try {
      readRegularFile(path, limit);
    } catch (const FileError& error) {
      EXPECT_EQ(error.path(), path);
      return error.kind();
    }
    ADD_FAILURE() << "read succeeded: " << path;
    return FileError::Kind::ioFailure;
  }

  OwnedDirectory folder_ = OwnedDirectory::createTemporary("orvanel-read-test-");
};

TEST_F(BoundedFileReaderTest, ReadsRegularFilesUpToTheLimit) {
  const auto path = file("pose.json", "0123456789");
  EXPECT_EQ(readRegularFile(path, 10), "0123456789");
  EXPECT_EQ(readFailure(path, 9), FileError::Kind::tooLarge);
  EXPECT_EQ(readRegularFile(file("empty", ""), 0), "");
  const std::string large(200'000, 'x');
  EXPECT_EQ(readRegularFile(file("large", large), 1 << 20), large);
}

TEST_F(BoundedFileReaderTest, RefusesLinksFifosFoldersAndMissingFilesWithoutBlocking) {
  const auto target = file("target.json", "{}");
  const auto link = folder_.path() / "link.json";
  const auto dangling = folder_.path() / "dangling.json";
  const auto fifo = folder_.path() / "fifo.json";
  std::filesystem::create_symlink(target, link);
  std::filesystem::create_symlink(folder_.path() / "nothing", dangling);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::filesystem::path path;
    FileError::Kind kind;
  };
  const Case cases[] = {
      {link, FileError::Kind::symbolicLink},
      {dangling, FileError::Kind::symbolicLink},
      {fifo, FileError::Kind::notRegularFile},
      {folder_.path(), FileError::Kind::notRegularFile},
      {"/dev/null", FileError::Kind::notRegularFile},
      {folder_.path() / "absent.json", FileError::Kind::missing},
      {target / "below-a-file", FileError::Kind::missing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readFailure(c.path, 100), c.kind) << c.path;
  }
}

TEST_F(BoundedFileReaderTest, ReadAtMostStopsOneByteAfterTheLimit) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  ASSERT_EQ(::write(writeEnd.get(), "abcdef", 6), 6);
  writeEnd.close();
  try {
    readAtMost(readEnd.get(), 4, "pipe");
    FAIL() << "read more than the limit";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::tooLarge);
  }
  // Only limit + 1 bytes were taken from the pipe.
  char rest[8];
  EXPECT_EQ(::read(readEnd.get(), rest, sizeof rest), 1);
}

TEST_F(BoundedFileReaderTest, ReadAtMostReadsWhatIsThereWhateverSizeWasExpected) {
  // The expected size comes from an earlier fstat; the file may have changed since.
  const std::string content(100'000, 'y');
  const auto path = file("changing", content);
  struct Case {
    std::size_t expected;
    std::size_t limit;
    bool tooLarge;
  };
  const Case cases[] = {
      {100'000, 100'000, false}, {10, 200'000, false},      {500'000, 200'000, false},
      {100'000, 99'999, true},   {1'000'000, 99'999, true},
  };
  for (const Case& c : cases) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    try {
      EXPECT_EQ(readAtMost(fd.get(), c.limit, path, c.expected), content) << c.expected;
      EXPECT_FALSE(c.tooLarge) << c.expected;
    } catch (const FileError& error) {
      EXPECT_TRUE(c.tooLarge) << c.expected;
      EXPECT_EQ(error.kind(), FileError::Kind::tooLarge);
    }
  }
}

}  // namespace
}  // namespace orvanel::fs
