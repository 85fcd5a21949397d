#include "platform/fs/bounded_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs/file_error.h"
#include "platform/fs/path_status.h"

namespace orvanel::fs {

OpenedRegularFile openRegularFile(const std::filesystem::path& path) {
  // Refusing by lstat first means a FIFO or device is never even opened.
  switch (pathKind(path)) {
    case PathKind::missing:
      throw FileError::refusal(FileError::Kind::missing, path);
    case PathKind::symbolicLink:
      throw FileError::refusal(FileError::Kind::symbolicLink, path);
    case PathKind::directory:
    case PathKind::other:
      throw FileError::refusal(FileError::Kind::notRegularFile, path);
    case PathKind::regularFile:
      break;
  }
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    // The path may have changed since the lstat above.
    if (errno == ENOENT || errno == ENOTDIR)
      throw FileError::refusal(FileError::Kind::missing, path);
    if (errno == ELOOP)
      throw FileError::refusal(FileError::Kind::symbolicLink, path);
    throw FileError::systemFailure("open", path, errno);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0)
    throw FileError::systemFailure("inspect", path, errno);
  if (!S_ISREG(status.st_mode))
    throw FileError::refusal(FileError::Kind::notRegularFile, path);
  return OpenedRegularFile{std::move(fd), static_cast<std::size_t>(status.st_size)};
}

std::string readAtMost(int fd, std::size_t maximumByteCount, const std::filesystem::path& path,
                       std::size_t expectedByteCount) {
  const std::size_t capacity = maximumByteCount + 1;
  std::string bytes;
  // One byte beyond the expected size, so that the end of the file is seen without growing.
  if (expectedByteCount > 0)
    bytes.resize(std::min(capacity, expectedByteCount + 1));
  std::size_t length = 0;
  while (length < capacity) {
    // Grow in steps so a small file with a large limit costs little memory.
    if (bytes.size() == length)
      bytes.resize(std::min(capacity, std::max<std::size_t>(length * 2, 65536)));
    const ssize_t count = ::read(fd, bytes.data() + length, bytes.size() - length);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      throw FileError::systemFailure("read", path, errno);
    }
    if (count == 0)
      break;
    length += static_cast<std::size_t>(count);
  }
  if (length > maximumByteCount)
    throw FileError::refusal(FileError::Kind::tooLarge, path);
  bytes.resize(length);
  return bytes;
}

std::string readRegularFile(const std::filesystem::path& path, std::size_t maximumByteCount) {
  OpenedRegularFile file = openRegularFile(path);
  if (file.size > maximumByteCount)
    throw FileError::refusal(FileError::Kind::tooLarge, path);
  return readAtMost(file.fd.get(), maximumByteCount, path, file.size);
}

}  // namespace orvanel::fs
