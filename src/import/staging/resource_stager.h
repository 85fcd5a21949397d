#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/staging/directory_walk.h"
#include "import/staging/folder_walk.h"
#include "platform/fs/staging_record.h"
#include "platform/fs/unique_fd.h"
#include "types/model_format.h"
#include "types/model_load_diagnostic.h"

namespace orvanel::import::staging {

/// Lower-case file-name extensions without the dot ("png", "mtl").
using ExtensionSet = std::set<std::string>;

/// True when the lower-cased extension of `name` (the text after its last ".") is in `extensions`;
/// a name without an extension never matches.
bool hasMatchingExtension(std::string_view name, const ExtensionSet& extensions);

/// The copy operations that stage one model's resources into its import root. Every copy lands
/// below the import root, which is opened once and addressed through its descriptor; sources are
/// read without following symbolic links (a link is refused or passed over, never read through),
/// only regular files are copied, from the descriptor that was checked, into new files of mode
/// 0600 inside folders of mode 0700. Folders are walked and their copies made through the
/// descriptors of their parents, at most 32 levels deep; walks skip the import root itself, so a
/// search folder that contains the import root is never copied into itself. Files staged because
/// they might be used (everything but the model and what a glTF manifest names) are left out
/// with a warning when they are sparse, larger than any reader takes, or larger than the free
/// space left; one import stages at most 100,000 files and folders. Copies stop at the first
/// cancellation point once the run is cancelled (RenderCancelledError). Every file copied is
/// noted in the stager's record with the file it was copied from.
class ResourceStager {
 public:
  /// Folders are staged at most this many levels below the folder they are copied from; a deeper
  /// tree is cut there with a warning. Real asset trees are a few levels deep.
  static constexpr std::size_t kMaximumFolderDepth = 32;

  /// Opens the import root, which must be an existing folder and not a link. Warnings name
  /// `format`. Throws fs::FileError.
  ResourceStager(std::filesystem::path importRoot, ModelFormat format);

  const std::filesystem::path& importRoot() const { return importRoot_; }

  /// Where each file staged so far was copied from.
  const fs::StagingRecord& record() const { return record_; }

  /// Copies the item at `source` to `destination` (relative to the import root), replacing what
  /// is there; a folder is copied with its content (hidden entries included, to the depth limit,
  /// which is a warning). Throws ModelImportError (symbolicLinkNotAllowed with the source's path)
  /// for a link, fs::FileError for anything else that cannot be copied (a link or special file
  /// inside a folder included).
  void copyItemIfNeeded(const std::filesystem::path& source,
                        const std::filesystem::path& destination,
                        std::vector<ModelLoadDiagnostic>& diagnostics);

  /// True when any step of `relativePath` below `folder` is a symbolic link; steps that cannot be
  /// inspected are passed over, and `folder` itself is not tested.
  static bool pathContainsSymbolicLink(const std::filesystem::path& folder,
                                       std::string_view relativePath);

  /// Copies the entries of `folder` whose extension matches into the import root under their
  /// own names (a matching folder whole). `contents` is a listing of the folder (names); without
  /// one the folder is listed here. Links are left behind without a remark; a file that cannot
  /// be copied is a "resource.copy-failed" warning. Never throws for the folder's content.
  void copyTopLevelAssets(const std::filesystem::path& folder, const ExtensionSet& extensions,
                          const std::optional<std::vector<std::string>>& contents,
                          std::vector<ModelLoadDiagnostic>& diagnostics);

  /// Stages every regular file of the tree below `source` whose extension matches, at its path
  /// relative to `source`. Links are not followed ("resource.symlink-skipped"), hidden entries
  /// are left out, copy failures become "resource.copy-failed"; never throws for the tree's
  /// content.
  void copyResourceTree(const std::filesystem::path& source, const ExtensionSet& extensions,
                        std::vector<ModelLoadDiagnostic>& diagnostics);

  /// Copies the folder `source` to `destination` (relative to the import root): links inside are
  /// passed over, hidden entries left out, subfolders copied likewise, other entries copied when
  /// their extension matches. The destination folder is made even when nothing matches. Answers
  /// false, creating nothing, when `source` does not exist. Throws ModelImportError
  /// (symbolicLinkNotAllowed) when `source` is a link, fs::FileError when it cannot be opened.
  /// A file or folder inside that cannot be copied ends the copy with its fs::FileError when
  /// `failuresEndTheCopy`, else it is a "resource.copy-failed" warning and the copy goes on;
  /// what was copied before a failure stays.
  bool copyAssetDirectoryIfPresent(const std::filesystem::path& source,
                                   const std::filesystem::path& destination,
                                   const ExtensionSet& extensions, bool failuresEndTheCopy,
                                   std::vector<ModelLoadDiagnostic>& diagnostics);

  /// Appends every folder below the import root (links and files passed over, hidden entries
  /// left out) in pre-order, siblings in natural order (letter case ignored, digit runs by
  /// value). Throws fs::FileError when a folder cannot be listed.
  void collectAssetDirectories(std::vector<std::filesystem::path>& into) const;

 private:
  enum class LinkRule { refuse, passOver, warn };
  // How one folder tree is copied.
  struct TreeCopyRules {
    const ExtensionSet* extensions;  // files copied; null: every file, hidden ones included
    LinkRule links;
    bool makesEveryFolder;  // else folders come into being as parents of copied files
    bool failuresEnd;       // else a failure is a warning and the copy goes on
    bool asResources;       // sparse, too large and unfitting files are left out with a warning
  };

  fs::UniqueFd duplicateRoot() const;
  fs::UniqueFd openDestinationFolder(const std::filesystem::path& relative) const;
  // Counts one more staged file or folder; false (with a warning, once) past the limit.
  bool takeEntry(std::vector<ModelLoadDiagnostic>& diagnostics);
  // Copies the file `name` of the open folder `sourceFolder` into `destinationFolder` under the
  // same name by `rules`; `staged` is where that is below the import root. False when the entry
  // limit stops the staging.
  bool copyResourceFile(int sourceFolder, const std::string& name,
                        const std::filesystem::path& sourcePath, int destinationFolder,
                        const std::filesystem::path& staged, const TreeCopyRules& rules,
                        std::vector<ModelLoadDiagnostic>& diagnostics);
  // The open copy of a tree's top folder: `destinationParent` itself when `destinationPath` has
  // no name, else its folder of that name, made when the rules make every folder.
  fs::UniqueFd openTreeDestination(fs::UniqueFd destinationParent,
                                   const std::filesystem::path& destinationPath,
                                   const std::filesystem::path& sourcePath,
                                   const TreeCopyRules& rules);
  // Copies the files of the walk's current folder (listed as `entries`) by `rules` and appends
  // the subfolders to visit to `subfolders`. False when the entry limit stops the staging.
  bool copyFolderEntries(detail::FolderWalk& walk,
                         const std::vector<detail::DirectoryEntry>& entries,
                         const std::filesystem::path& destinationPath, const TreeCopyRules& rules,
                         std::vector<std::string>& subfolders,
                         std::vector<ModelLoadDiagnostic>& diagnostics);
  // Copies the open folder `source` to `destination` (relative to the import root), made in the
  // open folder `destinationParent` (which is the copy itself when `destination` has no name),
  // by `rules`.
  void copyTree(fs::UniqueFd source, const std::filesystem::path& sourcePath,
                fs::UniqueFd destinationParent, const std::filesystem::path& destination,
                const TreeCopyRules& rules, std::vector<ModelLoadDiagnostic>& diagnostics);
  // Replaces whatever is staged at `destination` (relative to the import root) by nothing.
  void removeStaged(const std::filesystem::path& destination);
  bool isImportRoot(const detail::DirectoryEntry& entry) const;

  std::filesystem::path importRoot_;
  ModelFormat format_;
  fs::UniqueFd rootFd_;
  detail::FileIdentity rootIdentity_;
  std::size_t entriesStaged_ = 0;
  bool entryLimitReported_ = false;
  fs::StagingRecord record_;
};

}  // namespace orvanel::import::staging
