/*
 * Reads a file front to back through one buffer whose unread bytes lie between begin_ and end_.
 * Only fill reads: it checks for cancellation, moves the unread bytes to the front and reads once
 * into the tail, and the other methods call it until they have enough. A view from data(),
 * nextToken or nextLine holds only until the next call that may read or grow the buffer.
 */
#include "import/common/model_file_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fs/confined_file.h"
#include "platform/memory/huge_page_advice.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::detail {

// A bare file name has an empty parent, so "model.ply" is opened in ".".
std::optional<ModelFileStream> ModelFileStream::open(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  std::optional<fs::ConfinedFile> opened = fs::openConfinedRegularFile(folder, file.filename());
  if (!opened) {
    return std::nullopt;
  }
  fs::UniqueFd fd(::dup(opened->fd()));
  if (!fd.valid()) {
    return std::nullopt;
  }
  return ModelFileStream(std::move(fd), opened->size());
}

ModelFileStream::ModelFileStream(fs::UniqueFd fd, std::uint64_t size)
    : fd_(std::move(fd)),
      size_(size),
      buffer_(std::make_unique_for_overwrite<unsigned char[]>(kBufferSize)) {
  ended_ = !fd_.valid();
}

bool ModelFileStream::fill() {
  // The streaming readers' main loops all come here once per buffer.
  checkProcessCancellation();
  if (ended_) {
    return false;
  }
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // A buffer full of unread bytes returns false without setting ended_, so reading resumes once
  // the caller consumes some.
  if (end_ == capacity_) {
    return false;
  }
  for (;;) {
    const ssize_t got = ::read(fd_.get(), buffer_.get() + end_, capacity_ - end_);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // A read error and the end of the file both set ended_, after which each fill returns false.
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
  }
}

void ModelFileStream::growBuffer(std::size_t capacity) {
  if (capacity <= capacity_) {
    return;
  }
  auto larger = std::make_unique_for_overwrite<unsigned char[]>(capacity);
  memory::adviseHugePages(larger.get(), capacity);
  std::memcpy(larger.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

bool ModelFileStream::request(std::size_t count) {
  // Clamping keeps the loop from waiting on a buffer that cannot hold more: a request of 2 MiB on
  // the 1 MiB buffer succeeds with only 1 MiB available.
  count = std::min(count, capacity_);
  while (available() < count) {
    if (!fill()) {
      return false;
    }
  }
  return true;
}

bool ModelFileStream::skip(std::uint64_t count) {
  while (count > 0) {
    if (available() == 0 && !fill()) {
      return false;
    }
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, available()));
    consume(step);
    count -= step;
  }
  return true;
}

std::string_view ModelFileStream::nextToken() {
  for (;;) {
    while (begin_ < end_ && isTextSpace(buffer_[begin_])) {
      consume(1);
    }
    if (begin_ < end_ || !fill()) {
      break;
    }
  }
  std::size_t length = 0;
  for (;;) {
    while (begin_ + length < end_ && !isTextSpace(buffer_[begin_ + length])) {
      ++length;
    }
    // When fill compacts, begin_ drops to 0 and length still counts from the token's start; when
    // one word fills the whole buffer, fill returns false and the token is cut at capacity, its
    // rest coming as the next token.
    if (begin_ + length < end_ || !fill()) {
      break;
    }
  }
  const std::string_view token(reinterpret_cast<const char*>(data()), length);
  consume(length);
  return token;
}

std::optional<std::string_view> ModelFileStream::nextLine() {
  if (available() == 0 && !fill()) {
    return std::nullopt;
  }
  std::size_t length = 0;
  for (;;) {
    while (begin_ + length < end_ && buffer_[begin_ + length] != '\n') {
      ++length;
    }
    if (begin_ + length < end_ || !fill()) {
      break;
    }
  }
  std::string_view line(reinterpret_cast<const char*>(data()), length);
  // The '\n' is consumed but kept out of the view; for "a\r\n" the view ends as "a" and
  // lastLineEnded_ is true.
  lastLineEnded_ = begin_ + length < end_;
  consume(lastLineEnded_ ? length + 1 : length);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace orvanel::import::detail
