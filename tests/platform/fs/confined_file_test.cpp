#include "platform/fs/confined_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fs/file_error.h"

namespace orvanel::fs {
namespace {

namespace stdfs = std::filesystem;

class ConfinedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvanel-confined-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    root_ = base_ / "root";
    stdfs::create_directories(root_ / "sub");
    write(root_ / "model.obj", "v 0 0 0\n");
    write(root_ / "sub" / "lib.mtl", "newmtl a\n");
    write(base_ / "outside.mtl", "newmtl b\n");
    stdfs::create_symlink(root_ / "sub" / "lib.mtl", root_ / "link.mtl");
    stdfs::create_directory_symlink(root_ / "sub", root_ / "linkdir");
    stdfs::create_symlink(base_ / "outside.mtl", root_ / "escape.mtl");
    ASSERT_EQ(::mkfifo((root_ / "pipe.mtl").c_str(), 0600), 0);
  }
  void TearDown() override { stdfs::remove_all(base_); }

  static void write(const stdfs::path& path, const std::string& text) {
    std::ofstream(path) << text;
  }

  stdfs::path base_, root_;
};

TEST_F(ConfinedFileTest, OpensOnlyRegularFilesInsideWithoutLinks) {
  struct Case {
    std::string path;  // relative to the root, or absolute
    bool opens;
  };
  const Case cases[] = {
      {"model.obj", true},
      {"sub/lib.mtl", true},
      {"sub/../model.obj", true},
      {"link.mtl", false},         // the file is a link
      {"linkdir/lib.mtl", false},  // a folder on the way is a link
      {"escape.mtl", false},       // a link that leads outside
      {"pipe.mtl", false},         // a FIFO never blocks the load
      {"sub", false},              // a folder
      {"missing.mtl", false},
      {"../outside.mtl", false},
      {"", false},
      {std::string("model.obj\0x", 11), false},  // never cut short at the NUL
  };
  for (const auto& c : cases) {
    auto relative = pathInsideRoot(root_, c.path);
    bool opened = relative && openConfinedRegularFile(root_, *relative).has_value();
    EXPECT_EQ(opened, c.opens) << c.path;
  }
  // Absolute paths count only inside the root.
  EXPECT_TRUE(pathInsideRoot(root_, root_ / "model.obj"));
  EXPECT_FALSE(pathInsideRoot(root_, base_ / "outside.mtl"));
  EXPECT_FALSE(pathInsideRoot(root_, root_ / ".." / "outside.mtl"));

  auto file = openConfinedRegularFile(root_, "model.obj");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 8u);
}

TEST_F(ConfinedFileTest, SaysWhyAFileCannotBeOpened) {
  struct Case {
    std::string path;
    FileError::Kind kind;
    std::string named;  // the path the error names, relative to the root
  };
  const Case cases[] = {
      {"missing.mtl", FileError::Kind::missing, "missing.mtl"},
      {"nowhere/lib.mtl", FileError::Kind::missing, "nowhere"},
      {"link.mtl", FileError::Kind::symbolicLink, "link.mtl"},
      {"linkdir/lib.mtl", FileError::Kind::ioFailure, "linkdir"},  // a link is not a folder
      {"pipe.mtl", FileError::Kind::notRegularFile, "pipe.mtl"},
      {"sub", FileError::Kind::notRegularFile, "sub"},
      {"model.obj/x", FileError::Kind::ioFailure, "model.obj"},
      {"../outside.mtl", FileError::Kind::ioFailure, "../outside.mtl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      openConfinedRegularFileOrThrow(root_, c.path);
      ADD_FAILURE() << "opened";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.path(), root_ / c.named);
    }
  }
  EXPECT_EQ(openConfinedRegularFileOrThrow(root_, "sub/lib.mtl").size(), 9u);
}

}  // namespace
}  // namespace orvanel::fs
