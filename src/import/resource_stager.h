#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/detail/directory_walk.h"
#include "platform/fs/staging_record.h"
#include "platform/fs/unique_fd.h"
#include "types/model_format.h"
#include "types/model_load_diagnostic.h"

namespace orvanel {

/// Lower-case file-name extensions without the dot ("png", "mtl").
using ExtensionSet = std::set<std::string>;

/// True when the lower-cased extension of `name` (the text after its last ".") is in `extensions`;
/// a name without an extension never matches.
bool hasMatchingExtension(std::string_view name, const ExtensionSet& extensions);

/// The copy operations that stage one model's resources into its import root. Every copy lands
/// below the import root, which is opened once and addressed through its descriptor; sources are
/// read without following symbolic links (a link is refused or passed over, never read through),
/// only regular files are copied, from the descriptor that was checked, into new files of mode
/// 0600 inside folders of mode 0700. Walks of source folders skip the import root itself, so a
/// search folder that contains the import root is never copied into itself. Every file copied is
/// noted in the stager's record with the file it was copied from.
class ResourceStager {
 public:
  /// Opens the import root, which must be an existing folder and not a link. Throws
  /// fs::FileError.
  explicit ResourceStager(std::filesystem::path importRoot);

  const std::filesystem::path& importRoot() const { return importRoot_; }

  /// Where each file staged so far was copied from.
  const fs::StagingRecord& record() const { return record_; }

  /// Copies the item at `source` to `destination` (relative to the import root), replacing what
  /// is there; a folder is copied with its content. Throws ModelImportError
  /// (symbolicLinkNotAllowed with the source's path) for a link, fs::FileError for anything else
  /// that cannot be copied (a link or special file inside a folder included).
  void copyItemIfNeeded(const std::filesystem::path& source,
                        const std::filesystem::path& destination);

  /// True when any step of `relativePath` below `folder` is a symbolic link; steps that cannot be
  /// inspected are passed over, and `folder` itself is not tested.
  static bool pathContainsSymbolicLink(const std::filesystem::path& folder,
                                       std::string_view relativePath);

  /// Copies the entries of `folder` whose extension matches into the import root under their
  /// own names. `contents` is a listing of the folder (names); without one the folder is listed
  /// here. Failures, refused links included, are dropped silently.
  void copyTopLevelAssets(const std::filesystem::path& folder, const ExtensionSet& extensions,
                          const std::optional<std::vector<std::string>>& contents);

  /// Stages the buffers and images that the glTF manifest `model` names by URI, each found in
  /// the first of `searchFolders` that holds it without a link on the way, at its standardised
  /// relative path. A URI found nowhere appends a "resource.missing" warning. Throws
  /// ModelImportError (invalidGLTFManifest, unsafeResourcePath), json::JsonError or
  /// fs::FileError; resources copied before a failure stay.
  void copyGLTFResources(const std::filesystem::path& model,
                         const std::vector<std::filesystem::path>& searchFolders,
                         std::vector<ModelLoadDiagnostic>& diagnostics);

  /// Stages every regular file of the tree below `source` whose extension matches, at its path
  /// relative to `source`. Links are not followed ("resource.symlink-skipped"), hidden entries
  /// are left out, copy failures become "resource.copy-failed"; never throws for the tree's
  /// content.
  void copyResourceTree(const std::filesystem::path& source, const ExtensionSet& extensions,
                        ModelFormat format, std::vector<ModelLoadDiagnostic>& diagnostics);

  /// Copies the folder `source` to `destination` (relative to the import root): links inside are
  /// passed over, hidden entries left out, subfolders copied likewise, other entries copied when
  /// their extension matches. The destination folder is made even when nothing matches. Answers
  /// false, creating nothing, when `source` does not exist. Throws ModelImportError
  /// (symbolicLinkNotAllowed) when `source` is a link, fs::FileError for other failures; what was
  /// copied before a failure stays.
  bool copyAssetDirectoryIfPresent(const std::filesystem::path& source,
                                   const std::filesystem::path& destination,
                                   const ExtensionSet& extensions);

  /// Appends every folder below the import root (links and files passed over, hidden entries
  /// left out) in pre-order, siblings in natural order (letter case ignored, digit runs by
  /// value). Throws fs::FileError when a folder cannot be listed.
  void collectAssetDirectories(std::vector<std::filesystem::path>& into) const;

 private:
  fs::UniqueFd openDestinationFolder(const std::filesystem::path& relative) const;
  // Copies the open folder `source` to `destination` (relative to the import root); without
  // `extensions` every entry, hidden ones included, is copied.
  void copyFolder(fs::UniqueFd source, const std::filesystem::path& sourcePath,
                  const std::filesystem::path& destination, const ExtensionSet* extensions,
                  bool refuseLinks);
  // Replaces whatever is staged at `destination` (relative to the import root) by nothing.
  void removeStaged(const std::filesystem::path& destination);
  bool isImportRoot(const detail::DirectoryEntry& entry) const;

  std::filesystem::path importRoot_;
  fs::UniqueFd rootFd_;
  detail::FileIdentity rootIdentity_;
  fs::StagingRecord record_;
};

}  // namespace orvanel
