#pragma once

#include <filesystem>

#include "platform/fs/owned_directory.h"

namespace orvanel {

/// The private folder one render request stages its model into:
/// $TMPDIR (else /tmp) / "Orvanel3DRender" / <UUID>. The shared "Orvanel3DRender" folder is
/// created with mode 0700 when missing and must otherwise be a real directory (not a link)
/// owned by this user and writable by nobody else; the per-run folder is created exclusively
/// with mode 0700 and removed, with everything in it, when the owner is destroyed.
class ImportDirectory {
 public:
  /// Throws fs::FileError when the shared folder is unsafe or a folder cannot be created.
  static ImportDirectory create();

  const std::filesystem::path& path() const noexcept { return directory_.path(); }

 private:
  explicit ImportDirectory(fs::OwnedDirectory directory) : directory_(std::move(directory)) {}
  fs::OwnedDirectory directory_;
};

}  // namespace orvanel
