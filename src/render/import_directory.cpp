#include "render/import_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/fs/file_error.h"
#include "platform/fs/uuid_text.h"

namespace orvanel {

namespace {

constexpr const char* kSharedFolderName = "Orvanel3DRender";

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

// Creates the shared folder when missing and refuses one that another user could tamper with.
void ensurePrivateSharedFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw fs::FileError::systemFailure("create the import folder", folder, errno);
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    throw fs::FileError::systemFailure("inspect the import folder", folder, errno);
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw fs::FileError(fs::FileError::Kind::ioFailure, folder,
                        "The import folder " + folder.string() +
                            " must be a directory of the current user that no one else can "
                            "write to.");
  }
}

}  // namespace

ImportDirectory ImportDirectory::create() {
  const std::filesystem::path shared = temporaryDirectory() / kSharedFolderName;
  ensurePrivateSharedFolder(shared);
  return ImportDirectory(fs::OwnedDirectory::createExclusive(shared / fs::makeUuidText(), 0700));
}

}  // namespace orvanel
