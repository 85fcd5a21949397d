#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/fs/unique_fd.h"

namespace orvanel::import::detail {

/// Reads a model file front to back through one fixed buffer, so a reader can turn the bytes
/// straight into its arrays without ever holding the whole file. Binary readers ask for a run of
/// bytes at a time; text readers take tokens and lines. A read error counts as the end of the
/// file (the reader then reports the file as cut short).
class ModelFileStream {
 public:
  /// The most a single request, token or line may span, unless the buffer is grown.
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

  /// Opens the regular file `file` without following a symbolic link; FIFOs, devices and
  /// folders are refused. Nothing when the file cannot be opened that way.
  static std::optional<ModelFileStream> open(const std::filesystem::path& file);

  /// The file's size when it was opened.
  std::uint64_t size() const { return size_; }
  /// The bytes of the file not consumed yet, by the size at opening.
  std::uint64_t remaining() const { return size_ > consumed_ ? size_ - consumed_ : 0; }

  /// The buffer's size: `kBufferSize` unless grown.
  std::size_t capacity() const { return capacity_; }
  /// Grows the buffer to `capacity` bytes (never shrinks it), keeping the bytes available, for a
  /// reader that takes larger blocks at a time.
  void growBuffer(std::size_t capacity);

  /// Makes at least `count` (at most `capacity()`) bytes available at `data()`; false when the
  /// file ends first.
  bool request(std::size_t count);
  const unsigned char* data() const { return buffer_.get() + begin_; }
  std::size_t available() const { return end_ - begin_; }
  /// Consumes `count` bytes of those available.
  void consume(std::size_t count) {
    begin_ += count;
    consumed_ += count;
  }
  /// Consumes `count` bytes, reading past the buffer where needed; false when the file ends
  /// first.
  bool skip(std::uint64_t count);

  /// The next run of characters other than blanks and line breaks; empty at the end of the
  /// file. A run longer than the buffer comes back cut at the buffer's size.
  std::string_view nextToken();
  /// The rest of the current line without its line break (a carriage return before it is
  /// dropped too); nothing at the end of the file. A line longer than the buffer comes back cut.
  std::optional<std::string_view> nextLine();
  /// Whether the line `nextLine` gave last ended with a line break (the file's last line may
  /// not).
  bool lastLineEnded() const { return lastLineEnded_; }

 private:
  ModelFileStream(fs::UniqueFd fd, std::uint64_t size);
  // Moves the unread bytes to the front and reads more; false when nothing more came.
  bool fill();

  fs::UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::uint64_t consumed_ = 0;
  std::size_t capacity_ = kBufferSize;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool lastLineEnded_ = false;
};

/// True for the characters that separate the words of a text model file.
constexpr bool isTextSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace orvanel::import::detail
