#include "render/import_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/fs/file_error.h"
#include "platform/fs/uuid_text.h"

namespace orvanel {

namespace {

constexpr const char* kFolderName = "Orvanel3DRender";

// The user's temporary folder as an absolute path: the staged model is later resolved from
// "/", so a relative TMPDIR is joined to the working directory once, here.
std::filesystem::path temporaryDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir == nullptr || *tmpdir == '\0') {
    return "/tmp";
  }
  std::filesystem::path folder = tmpdir;
  if (folder.is_absolute()) {
    return folder;
  }
  std::error_code error;
  std::filesystem::path workingDirectory = std::filesystem::current_path(error);
  if (error) {
    throw fs::FileError(fs::FileError::Kind::ioFailure, folder,
                        "The temporary folder " + folder.string() +
                            " is relative and the working directory cannot be determined.");
  }
  return (workingDirectory / folder).lexically_normal();
}

// Creates `folder` when missing and says whether it can hold this account's import folders: a
// real directory (not a link) of this account that no one else can write to.
bool isPrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw fs::FileError::systemFailure("create the import folder", folder, errno);
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    throw fs::FileError::systemFailure("inspect the import folder", folder, errno);
  }
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder that holds this account's per-run folders: the shared name when it is this
// account's own, else the account's own name beside it.
std::filesystem::path accountFolder(const std::filesystem::path& temporaryFolder) {
  const std::filesystem::path shared = temporaryFolder / kFolderName;
  if (isPrivateFolder(shared)) {
    return shared;
  }
  const std::filesystem::path own =
      temporaryFolder / (std::string(kFolderName) + "-" + std::to_string(::geteuid()));
  if (isPrivateFolder(own)) {
    return own;
  }
  throw fs::FileError(fs::FileError::Kind::ioFailure, own,
                      "The import folder " + own.string() + " (used because " + shared.string() +
                          " belongs to another account or is not safe) must be a directory of "
                          "the current user that no one else can write to; set TMPDIR to "
                          "choose another temporary folder.");
}

}  // namespace

ImportDirectory ImportDirectory::create() {
  return createIn(temporaryDirectory());
}

ImportDirectory ImportDirectory::createIn(const std::filesystem::path& temporaryFolder) {
  return ImportDirectory(fs::OwnedDirectory::createExclusive(
      accountFolder(temporaryFolder) / fs::makeUuidText(), 0700));
}

}  // namespace orvanel
