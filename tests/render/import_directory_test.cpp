#include "render/import_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/fs/file_error.h"
#include "platform/fs/owned_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

// An account id no test machine gives a user of its own; only root can hand a folder to it.
constexpr uid_t kOtherAccount = 64123;

std::string ownFolderName() {
  return "Orvanel3DRender-" + std::to_string(::geteuid());
}

mode_t modeOf(const stdfs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

struct FolderCase {
  std::string name;
  // Prepares what is already in the temporary folder.
  std::function<void(const stdfs::path& tmp)> prepare;
  // The folder the per-run folder is made in, by name.
  std::string expectedFolder;
  bool needsRoot = false;
};

void PrintTo(const FolderCase& folderCase, std::ostream* out) {
  *out << folderCase.name;
}

class ImportDirectoryFolderTest : public testing::TestWithParam<FolderCase> {
 protected:
  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("import-directory-test-");
};

TEST_P(ImportDirectoryFolderTest, UsesTheSharedNameOnlyWhenItIsThisAccountsOwn) {
  const FolderCase& folderCase = GetParam();
  if (folderCase.needsRoot && ::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a folder to another account";
  }
  const stdfs::path tmp = scratch_.path();
  folderCase.prepare(tmp);

  stdfs::path runFolder;
  {
    const ImportDirectory directory = ImportDirectory::createIn(tmp);
    runFolder = directory.path();
    EXPECT_EQ(runFolder.parent_path(), tmp / folderCase.expectedFolder);
    EXPECT_TRUE(stdfs::is_directory(runFolder));
    EXPECT_EQ(modeOf(runFolder), 0700u);
    EXPECT_EQ(modeOf(runFolder.parent_path()) & 0077u, 0u);
  }
  EXPECT_FALSE(stdfs::exists(runFolder)) << "the per-run folder outlived its owner";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ImportDirectoryFolderTest,
    testing::Values(FolderCase{"Missing", [](const stdfs::path&) {}, "Orvanel3DRender"},
                    FolderCase{"OwnPrivate",
                               [](const stdfs::path& tmp) {
                                 stdfs::create_directory(tmp / "Orvanel3DRender");
                                 ::chmod((tmp / "Orvanel3DRender").c_str(), 0700);
                               },
                               "Orvanel3DRender"},
                    FolderCase{"GroupWritable",
                               [](const stdfs::path& tmp) {
                                 stdfs::create_directory(tmp / "Orvanel3DRender");
                                 ::chmod((tmp / "Orvanel3DRender").c_str(), 0770);
                               },
                               ownFolderName()},
                    FolderCase{"LinkToAPrivateFolder",
                               [](const stdfs::path& tmp) {
                                 stdfs::create_directory(tmp / "elsewhere");
                                 ::chmod((tmp / "elsewhere").c_str(), 0700);
                                 stdfs::create_directory_symlink(tmp / "elsewhere",
                                                                 tmp / "Orvanel3DRender");
                               },
                               ownFolderName()},
                    FolderCase{"RegularFile",
                               [](const stdfs::path& tmp) {
                                 std::FILE* file =
                                     std::fopen((tmp / "Orvanel3DRender").c_str(), "w");
                                 std::fclose(file);
                               },
                               ownFolderName()},
                    FolderCase{"OwnedByAnotherAccount",
                               [](const stdfs::path& tmp) {
                                 stdfs::create_directory(tmp / "Orvanel3DRender");
                                 ::chmod((tmp / "Orvanel3DRender").c_str(), 0700);
                                 ASSERT_EQ(::chown((tmp / "Orvanel3DRender").c_str(), kOtherAccount,
                                                   kOtherAccount),
                                           0);
                               },
                               ownFolderName(), /*needsRoot=*/true}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST(ImportDirectoryTest, NamesTheFolderAndTmpdirWhenNeitherFolderCanBeUsed) {
  const fs::OwnedDirectory scratch = fs::OwnedDirectory::createTemporary("import-directory-test-");
  const stdfs::path tmp = scratch.path();
  stdfs::create_directory(tmp / "Orvanel3DRender");
  ::chmod((tmp / "Orvanel3DRender").c_str(), 0777);
  stdfs::create_directory(tmp / ownFolderName());
  ::chmod((tmp / ownFolderName()).c_str(), 0775);

  try {
    ImportDirectory::createIn(tmp);
    FAIL() << "an unsafe folder was used";
  } catch (const fs::FileError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find((tmp / ownFolderName()).string()), std::string::npos) << message;
    EXPECT_NE(message.find("TMPDIR"), std::string::npos) << message;
  }
  EXPECT_TRUE(stdfs::is_empty(tmp / "Orvanel3DRender"));
  EXPECT_TRUE(stdfs::is_empty(tmp / ownFolderName()));
}

}  // namespace
}  // namespace orvanel
