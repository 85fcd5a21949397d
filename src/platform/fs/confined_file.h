#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/fs/unique_fd.h"

namespace orvanel::fs {

/// An open, read-only descriptor of a regular file and its size when it was opened.
class ConfinedFile {
 public:
  ConfinedFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

  int fd() const { return fd_.get(); }
  std::uint64_t size() const { return size_; }

 private:
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

/// The one confinement check: `path` made lexically normal and expressed relative to `root` (also
/// normalised), or nothing when it lies outside the root, climbs above it, or names the root
/// itself. A relative `path` is taken relative to the root. An empty `root` stands for the top of
/// a tree of relative paths (a package's entries): then "a/../b" gives "b" and "../b" nothing.
std::optional<std::filesystem::path> pathInsideRoot(const std::filesystem::path& root,
                                                    const std::filesystem::path& path);

/// True when an item on the way from `root` along `relative` (the root itself not included) is a
/// symbolic link; items that cannot be read count as no link.
bool pathContainsSymbolicLink(const std::filesystem::path& root,
                              const std::filesystem::path& relative);

/// Opens the regular file at `relative` below `root`, walking one component at a time with
/// O_NOFOLLOW, so that no symbolic link on the way (nor the file itself) is followed. FIFOs,
/// devices and folders are refused. Nothing when the file cannot be opened that way.
std::optional<ConfinedFile> openConfinedRegularFile(const std::filesystem::path& root,
                                                    const std::filesystem::path& relative);

/// As openConfinedRegularFile, but says why the file cannot be opened: throws FileError naming
/// the path reached (`root` joined with the components walked so far): missing when a component
/// does not exist, symbolicLink when the file is a link, notRegularFile for a folder, FIFO or
/// device at the end, ioFailure for anything else (a `relative` that is empty, absolute, holds a
/// NUL or climbs above the root by pathInsideRoot, a link or a file where a folder should be).
ConfinedFile openConfinedRegularFileOrThrow(const std::filesystem::path& root,
                                            const std::filesystem::path& relative);

}  // namespace orvanel::fs
