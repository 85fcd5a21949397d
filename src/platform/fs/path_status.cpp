#include "platform/fs/path_status.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/fs/file_error.h"

namespace orvanel::fs {

PathKind pathKind(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return PathKind::missing;
    throw FileError::systemFailure("inspect", path, errno);
  }
  if (S_ISLNK(status.st_mode))
    return PathKind::symbolicLink;
  if (S_ISREG(status.st_mode))
    return PathKind::regularFile;
  if (S_ISDIR(status.st_mode))
    return PathKind::directory;
  return PathKind::other;
}

bool pathExists(const std::filesystem::path& path) {
  return pathKind(path) != PathKind::missing;
}

}  // namespace orvanel::fs
