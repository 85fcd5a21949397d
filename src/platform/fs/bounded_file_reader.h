#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/fs/unique_fd.h"

namespace orvanel::fs {

/// An open regular file and its size when it was opened.
struct OpenedRegularFile {
  UniqueFd fd;
  std::size_t size = 0;
};

/// Opens `path` for reading without following a final symbolic link and without blocking on a
/// FIFO or device: the path is inspected first (lstat), then opened with
/// O_RDONLY|O_NOFOLLOW|O_NONBLOCK|O_CLOEXEC, and the opened file must be a regular file (fstat).
/// Throws FileError: missing, symbolicLink, notRegularFile, or ioFailure with the system's errno.
OpenedRegularFile openRegularFile(const std::filesystem::path& path);

/// Reads from `fd` until end of file, but never more than `maximumByteCount` + 1 bytes.
/// `expectedByteCount` (the size fstat gave, when known) sizes the buffer up front, so a file
/// that keeps that size is read into one allocation without regrowing. Throws FileError:
/// tooLarge when more than `maximumByteCount` bytes are there, ioFailure when a read fails.
/// `path` only names the file in messages.
std::string readAtMost(int fd, std::size_t maximumByteCount, const std::filesystem::path& path,
                       std::size_t expectedByteCount = 0);

/// The whole content of the regular file at `path`, which may hold at most `maximumByteCount`
/// bytes: openRegularFile, a size check against fstat, then readAtMost (the file may grow while
/// it is read). Throws FileError as those do.
std::string readRegularFile(const std::filesystem::path& path, std::size_t maximumByteCount);

}  // namespace orvanel::fs
