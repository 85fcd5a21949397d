#include "import/staging/directory_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/fs/file_error.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::staging::detail {
namespace {

using fs::FileError;

constexpr std::size_t kCopyBufferSize = 256 * 1024;
// The most one copy_file_range call is asked to copy, so cancellation is checked between calls.
constexpr std::size_t kKernelCopyBytes = std::size_t{16} << 20;

fs::PathKind kindOf(mode_t mode) {
  if (S_ISLNK(mode)) {
    return fs::PathKind::symbolicLink;
  }
  if (S_ISREG(mode)) {
    return fs::PathKind::regularFile;
  }
  if (S_ISDIR(mode)) {
    return fs::PathKind::directory;
  }
  return fs::PathKind::other;
}

void writeAll(int fd, const char* data, std::size_t size, const std::filesystem::path& path) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError::systemFailure("write", path, errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Copies from the offset of `source` to its end into `destination` inside the kernel
// (copy_file_range), without passing the bytes through this process; the file system may even
// share the blocks. Stops early, with both offsets where the copy reached, when the kernel cannot
// copy between these files or copies nothing more (some file systems answer 0 before the end):
// the caller's read and write loop then copies whatever is left.
void copyInKernel(int source, int destination) {
  for (;;) {
    checkProcessCancellation();
    const ssize_t count =
        ::copy_file_range(source, nullptr, destination, nullptr, kKernelCopyBytes, 0);
    if (count > 0) {
      continue;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // A real read or write failure shows again in the read and write loop, which reports it.
    return;
  }
}

// Why the open regular file `source` (with `status`) should not be staged as a resource into
// the folder `destinationDirectory`, or nothing when it may be.
std::optional<ResourceCopy> resourceObstacle(int source, const std::filesystem::path& path,
                                             const struct stat& status, int destinationDirectory) {
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > kLargestResourceFileBytes) {
    return ResourceCopy::tooLarge;
  }
  // The first hole of a file without holes is its end; file systems that cannot tell answer the
  // end as well. Seeking to it moves the offset, which the copy then needs back at the start.
  if (size > 0) {
    const off_t hole = ::lseek(source, 0, SEEK_HOLE);
    if (hole >= 0 && static_cast<std::uint64_t>(hole) < size) {
      return ResourceCopy::sparse;
    }
    if (::lseek(source, 0, SEEK_SET) != 0) {
      throw FileError::systemFailure("read", path, errno);
    }
  }
  struct statvfs space {};
  if (::fstatvfs(destinationDirectory, &space) == 0 &&
      size > static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize) {
    return ResourceCopy::noSpace;
  }
  return std::nullopt;
}

}  // namespace

fs::UniqueFd openDirectory(const std::filesystem::path& path) {
  fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    throw FileError::openFailure(errno, path);
  }
  return fd;
}

fs::UniqueFd openDirectoryAt(int parent, const std::string& name,
                             const std::filesystem::path& path) {
  fs::UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    throw FileError::openFailure(errno, path);
  }
  return fd;
}

std::vector<DirectoryEntry> listDirectory(int directory, const std::filesystem::path& path,
                                          bool includeHidden) {
  // fdopendir takes over the descriptor it is given, so it gets a duplicate.
  const int duplicate = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) {
    throw FileError::systemFailure("list", path, errno);
  }
  DIR* stream = ::fdopendir(duplicate);
  if (stream == nullptr) {
    const int error = errno;
    ::close(duplicate);
    throw FileError::systemFailure("list", path, error);
  }
  ::rewinddir(stream);
  std::vector<DirectoryEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      const int error = errno;
      ::closedir(stream);
      if (error != 0) {
        throw FileError::systemFailure("list", path, error);
      }
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || (!includeHidden && name.front() == '.')) {
      continue;
    }
    struct stat status {};
    DirectoryEntry listed{name, fs::PathKind::other, 0, 0};
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      listed.kind = kindOf(status.st_mode);
      listed.device = status.st_dev;
      listed.inode = status.st_ino;
    } else if (errno == ENOENT) {
      continue;  // removed while we were listing
    }
    entries.push_back(std::move(listed));
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

FileIdentity identityOf(int fd, const std::filesystem::path& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    throw FileError::systemFailure("inspect", path, errno);
  }
  return {status.st_dev, status.st_ino};
}

ResourceCopy copyRegularFileAt(int sourceDirectory, const std::string& name,
                               const std::filesystem::path& sourcePath, int destinationDirectory,
                               const std::string& destinationName, bool asResource) {
  struct stat status {};
  if (::fstatat(sourceDirectory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    throw FileError::openFailure(errno, sourcePath);
  }
  if (S_ISLNK(status.st_mode)) {
    throw FileError::refusal(FileError::Kind::symbolicLink, sourcePath);
  }
  if (!S_ISREG(status.st_mode)) {
    // Checked before opening: opening a device can have effects of its own.
    throw FileError::refusal(FileError::Kind::notRegularFile, sourcePath);
  }
  fs::UniqueFd source(
      ::openat(sourceDirectory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!source.valid()) {
    throw FileError::openFailure(errno, sourcePath);
  }
  if (::fstat(source.get(), &status) != 0) {
    throw FileError::systemFailure("inspect", sourcePath, errno);
  }
  if (!S_ISREG(status.st_mode)) {
    throw FileError::refusal(FileError::Kind::notRegularFile, sourcePath);
  }
  if (asResource) {
    if (const std::optional<ResourceCopy> skipped =
            resourceObstacle(source.get(), sourcePath, status, destinationDirectory)) {
      return *skipped;
    }
  }

  // Whatever file was staged under this name before is replaced (folders are the caller's).
  if (::unlinkat(destinationDirectory, destinationName.c_str(), 0) != 0 && errno != ENOENT) {
    throw FileError::systemFailure("replace the staged copy of", sourcePath, errno);
  }
  fs::UniqueFd destination(::openat(destinationDirectory, destinationName.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!destination.valid()) {
    throw FileError::systemFailure("stage", sourcePath, errno);
  }
  // A copy that fails part-way is removed: a partial file is never left to be read as staged.
  try {
    copyInKernel(source.get(), destination.get());
    std::vector<char> buffer(kCopyBufferSize);
    for (;;) {
      checkProcessCancellation();
      const ssize_t count = ::read(source.get(), buffer.data(), buffer.size());
      if (count < 0) {
        if (errno == EINTR) {
          continue;
        }
        throw FileError::systemFailure("read", sourcePath, errno);
      }
      if (count == 0) {
        break;
      }
      writeAll(destination.get(), buffer.data(), static_cast<std::size_t>(count), sourcePath);
    }
    if (const int error = destination.close(); error != 0) {
      throw FileError::systemFailure("stage", sourcePath, error);
    }
  } catch (...) {
    ::unlinkat(destinationDirectory, destinationName.c_str(), 0);
    throw;
  }
  return ResourceCopy::copied;
}

fs::UniqueFd openOrCreateDirectoryAt(int parent, const std::string& name,
                                     const std::filesystem::path& path) {
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    throw FileError::systemFailure("create", path, errno);
  }
  return openDirectoryAt(parent, name, path);
}

}  // namespace orvanel::import::staging::detail
