/*
 * Gives Assimp a read-only file system confined to one root folder. ConfinedIOSystem turns each
 * name Assimp asks for into a path inside the root, may allow just one such path, and opens it
 * through fs::openConfinedRegularFile. Each opened file becomes a ConfinedIOStream that Assimp
 * reads and then hands back through Close, which deletes it. The stream keeps its own position,
 * and each read is a pread at that position.
 */
#include "import/assimp/assimp_confined_io_system.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include "platform/fs/confined_file.h"

namespace orvanel::import::assimp::detail {
namespace {

class ConfinedIOStream : public Assimp::IOStream {
 public:
  explicit ConfinedIOStream(fs::ConfinedFile file) : file_(std::move(file)) {}

  size_t Read(void* buffer, size_t size, size_t count) override {
    if (size == 0 || count == 0) {
      return 0;
    }
    // The size is computed in 64 bits and cut to whole items that fit before the end: with size
    // 12, count 4 and 30 bytes left, 48 becomes 30 - 6 = 24 bytes.
    std::uint64_t wanted = static_cast<std::uint64_t>(size) * count;
    std::uint64_t remaining = position_ < file_.size() ? file_.size() - position_ : 0;
    if (wanted > remaining) {
      wanted = remaining - remaining % size;  // whole items only
    }
    auto* out = static_cast<char*>(buffer);
    std::uint64_t done = 0;
    while (done < wanted) {
      ssize_t got =
          ::pread(file_.fd(), out + done, wanted - done, static_cast<off_t>(position_ + done));
      // An interrupted read is retried. An error or end of file stops early, and the count
      // returned then covers only the whole items read.
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      done += static_cast<std::uint64_t>(got);
    }
    position_ += done;
    return static_cast<size_t>(done / size);
  }

  // Always reports nothing written, since Open refuses every writing mode.
  size_t Write(const void*, size_t, size_t) override { return 0; }

  aiReturn Seek(size_t offset, aiOrigin origin) override {
    std::uint64_t base = origin == aiOrigin_SET   ? 0
                         : origin == aiOrigin_CUR ? position_
                                                  : file_.size();
    std::uint64_t target = base + offset;
    // Seeking exactly to the end is allowed. A target past it fails and leaves the position
    // unchanged.
    if (target > file_.size()) {
      return aiReturn_FAILURE;
    }
    position_ = target;
    return aiReturn_SUCCESS;
  }

  size_t Tell() const override { return static_cast<size_t>(position_); }
  size_t FileSize() const override { return static_cast<size_t>(file_.size()); }
  void Flush() override {}

 private:
  fs::ConfinedFile file_;
  std::uint64_t position_ = 0;
};

class ConfinedIOSystem : public Assimp::IOSystem {
 public:
  ConfinedIOSystem(std::filesystem::path root, std::optional<std::filesystem::path> onlyFile)
      : root_(std::move(root)) {
    if (onlyFile) {
      onlyFile_ = fs::pathInsideRoot(root_, *onlyFile);
      if (!onlyFile_) {
        onlyFile_ = std::filesystem::path();  // outside the root: nothing opens
      }
    }
  }

  bool Exists(const char* file) const override { return open(file).has_value(); }

  char getOsSeparator() const override { return '/'; }

  Assimp::IOStream* Open(const char* file, const char* mode) override {
    std::string modeText = mode == nullptr ? "rb" : mode;
    // Any mode with w, a or + is refused; a null mode counts as "rb".
    if (modeText.find_first_of("wa+") != std::string::npos) {
      return nullptr;  // read only
    }
    std::optional<fs::ConfinedFile> opened = open(file);
    if (!opened) {
      return nullptr;
    }
    return new ConfinedIOStream(std::move(*opened));
  }

  void Close(Assimp::IOStream* file) override { delete file; }

 private:
  std::optional<fs::ConfinedFile> open(const char* file) const {
    if (file == nullptr) {
      return std::nullopt;
    }
    std::optional<std::filesystem::path> relative = fs::pathInsideRoot(root_, file);
    // Names outside the root never open. With onlyFile set, only that exact relative path opens.
    if (!relative || (onlyFile_ && *relative != *onlyFile_)) {
      return std::nullopt;
    }
    return fs::openConfinedRegularFile(root_, *relative);
  }

  std::filesystem::path root_;
  std::optional<std::filesystem::path> onlyFile_;
};

}  // namespace

std::unique_ptr<Assimp::IOSystem> makeConfinedIOSystem(
    const std::filesystem::path& root, std::optional<std::filesystem::path> onlyFile) {
  return std::make_unique<ConfinedIOSystem>(root, std::move(onlyFile));
}

}  // namespace orvanel::import::assimp::detail
