#include "platform/fs/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace orvanel::fs {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  close();
}

int UniqueFd::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int UniqueFd::close() noexcept {
  if (fd_ < 0)
    return 0;
  // Linux closes the descriptor even when close() reports EINTR, so it is never retried.
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

}  // namespace orvanel::fs
