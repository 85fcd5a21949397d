#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string_view>

namespace orvanel::fs {

/// A directory this process created and removes again, with everything in it, when the owner is
/// destroyed (errors during that clean-up are ignored; call remove() to see them). Removal never
/// follows a symbolic link: links inside are removed as links. Move-only.
class OwnedDirectory {
 public:
  /// Creates `path`, which must not exist yet, with `mode` less the umask; its parent must
  /// exist. Throws FileError (ioFailure; EEXIST when something is already there).
  static OwnedDirectory createExclusive(const std::filesystem::path& path, mode_t mode = 0700);
  /// Creates a new directory with a unique name `prefix` + six random characters inside
  /// `parent`, mode 0700. Throws FileError (ioFailure).
  static OwnedDirectory createUnique(const std::filesystem::path& parent, std::string_view prefix);
  /// createUnique in $TMPDIR, or /tmp when it is unset or empty.
  static OwnedDirectory createTemporary(std::string_view prefix);

  OwnedDirectory(OwnedDirectory&& other) noexcept;
  OwnedDirectory& operator=(OwnedDirectory&& other) noexcept;
  OwnedDirectory(const OwnedDirectory&) = delete;
  OwnedDirectory& operator=(const OwnedDirectory&) = delete;
  ~OwnedDirectory();

  /// The directory's path; empty once removed or released.
  const std::filesystem::path& path() const noexcept { return path_; }
  /// Removes the directory and its content now. Throws FileError (ioFailure) for the first item
  /// that could not be removed; the owner then no longer holds the path.
  void remove();
  /// Gives up ownership: the directory stays; returns its path.
  std::filesystem::path release() noexcept;

 private:
  explicit OwnedDirectory(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

/// Removes `path` and, when it is a directory, everything below it, without following symbolic
/// links and without recursion (deep trees cannot exhaust the stack). A missing path is not an
/// error. Throws FileError (ioFailure) for the first item that could not be removed, after
/// removing what it could.
void removeTree(const std::filesystem::path& path);

}  // namespace orvanel::fs
