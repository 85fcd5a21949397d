#pragma once

#include <filesystem>

#include "platform/fs/owned_directory.h"

namespace orvanel {

/// The private folder one render request stages its model into:
/// $TMPDIR (else /tmp) / "Orvanel3DRender" / <UUID>. The account's folder that holds the
/// per-run folders is "Orvanel3DRender", created with mode 0700 when missing; it must be a real
/// directory (not a link) owned by this account and writable by nobody else. When another
/// account owns it, or it fails those checks, "Orvanel3DRender-<uid>" beside it is used under
/// the same checks, so that no account can keep another from rendering. The per-run folder is
/// created exclusively with mode 0700 and removed, with everything in it, when the owner is
/// destroyed.
class ImportDirectory {
 public:
  /// In the user's temporary folder ($TMPDIR, else /tmp). Throws fs::FileError when neither
  /// folder of the account can be used, naming both and TMPDIR, or a folder cannot be created.
  static ImportDirectory create();
  /// As create, in `temporaryFolder`.
  static ImportDirectory createIn(const std::filesystem::path& temporaryFolder);

  const std::filesystem::path& path() const noexcept { return directory_.path(); }

 private:
  explicit ImportDirectory(fs::OwnedDirectory directory) : directory_(std::move(directory)) {}
  fs::OwnedDirectory directory_;
};

}  // namespace orvanel
