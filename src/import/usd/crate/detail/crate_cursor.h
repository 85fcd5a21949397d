#pragma once

#include "import/usd/crate/detail/crate_data_error.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

namespace orvanel::import::usd::detail {

static_assert(std::endian::native == std::endian::little,
              "crate files are little-endian and are read by copying bytes");

/// A read position inside a window of a crate file's bytes. Every read is checked against the
/// window's end first, so a damaged count or offset becomes a `CrateDataError`, never a read
/// past the buffer. Positions are absolute file offsets.
class CrateCursor {
 public:
  /// A cursor over the whole file, at offset 0.
  explicit CrateCursor(std::span<const std::uint8_t> file) : file_(file), end_(file.size()) {}

  /// A cursor over [begin, end) of the file, for reading one section; `what` names the window
  /// in errors ("the TOKENS section").
  CrateCursor(std::span<const std::uint8_t> file, std::uint64_t begin, std::uint64_t end,
              const char* what)
      : file_(file), position_(begin), end_(end), what_(what) {
    if (begin > end || end > file.size()) {
      throw CrateDataError(std::string(what) + " lies outside the file");
    }
  }

  std::uint64_t position() const noexcept { return position_; }
  std::uint64_t remaining() const noexcept { return end_ - position_; }
  std::span<const std::uint8_t> file() const noexcept { return file_; }

  /// Moves to an absolute file offset inside the window.
  void seek(std::uint64_t offset) {
    if (offset > end_) {
      throw CrateDataError("an offset (" + std::to_string(offset) + ") points past the end of " +
                           what_);
    }
    position_ = offset;
  }

  template <class T>
  T read() {
    static_assert(std::is_trivially_copyable_v<T>);
    need(sizeof(T));
    T value;
    std::memcpy(&value, file_.data() + position_, sizeof(T));
    position_ += sizeof(T);
    return value;
  }

  /// The next `count` bytes, without copying.
  std::span<const std::uint8_t> readBytes(std::uint64_t count) {
    need(count);
    auto bytes = file_.subspan(position_, count);
    position_ += count;
    return bytes;
  }

  /// Checks that `count` elements of `elementSize` bytes fit in what remains, before anything
  /// is allocated for them.
  void needElements(std::uint64_t count, std::uint64_t elementSize) const {
    if (elementSize != 0 && count > remaining() / elementSize) {
      throw CrateDataError("a count of " + std::to_string(count) +
                           " elements runs past the end of " + what_);
    }
  }

 private:
  void need(std::uint64_t count) const {
    if (count > remaining()) {
      throw CrateDataError("data at offset " + std::to_string(position_) +
                           " runs past the end of " + what_);
    }
  }

  std::span<const std::uint8_t> file_;
  std::uint64_t position_ = 0;
  std::uint64_t end_ = 0;
  const char* what_ = "the file";
};

}  // namespace orvanel::import::usd::detail
