#include "platform/fs/large_file_bytes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"
#include "platform/memory/huge_page_advice.h"

namespace orvanel::fs {

LargeFileBytes readLargeRegularFile(const std::filesystem::path& path,
                                    std::size_t maximumByteCount) {
  OpenedRegularFile file = openRegularFile(path);
  if (file.size > maximumByteCount) {
    throw FileError::refusal(FileError::Kind::tooLarge, path);
  }
  // One byte beyond the size fstat gave, so that the end of the file is seen in one pass.
  const std::size_t capacity = file.size + 1;
  std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[capacity]);
  memory::adviseHugePages(data.get(), capacity);
  std::size_t length = 0;
  while (length < capacity) {
    const ssize_t count = ::read(file.fd.get(), data.get() + length, capacity - length);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError::systemFailure("read", path, errno);
    }
    if (count == 0) {
      return {std::move(data), length};
    }
    length += static_cast<std::size_t>(count);
  }
  // The file grew while it was read: the rest, within the limit, joins what was read.
  if (length > maximumByteCount) {
    throw FileError::refusal(FileError::Kind::tooLarge, path);
  }
  const std::string rest = readAtMost(file.fd.get(), maximumByteCount - length, path);
  std::shared_ptr<std::uint8_t[]> whole(new std::uint8_t[length + rest.size()]);
  memory::adviseHugePages(whole.get(), length + rest.size());
  std::memcpy(whole.get(), data.get(), length);
  std::memcpy(whole.get() + length, rest.data(), rest.size());
  return {std::move(whole), length + rest.size()};
}

}  // namespace orvanel::fs
