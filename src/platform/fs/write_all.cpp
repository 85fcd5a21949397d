#include "platform/fs/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/file_error.h"

namespace orvanel::fs {

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& name) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR)
        continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd waiter{fd, POLLOUT, 0};
        if (::poll(&waiter, 1, -1) < 0 && errno != EINTR) {
          throw FileError::systemFailure("write to", name, errno);
        }
        continue;
      }
      throw FileError::systemFailure("write to", name, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace orvanel::fs
