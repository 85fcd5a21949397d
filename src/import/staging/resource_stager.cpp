#include "import/staging/resource_stager.h"

#include <fcntl.h>

#include <algorithm>

#include "import/common/model_import_error.h"
#include "import/staging/folder_walk.h"
#include "import/staging/natural_name_order.h"
#include "platform/fs/confined_file.h"
#include "platform/fs/file_error.h"
#include "platform/fs/owned_directory.h"
#include "platform/fs/path_components.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::staging {
namespace {

using detail::DirectoryEntry;
using fs::FileError;
using fs::PathKind;

// Files and folders staged for one import, past which the rest is left out with a warning.
constexpr std::size_t kMaximumStagedEntries = 100'000;

ModelLoadDiagnostic warning(std::string code, ModelFormat format, std::string message,
                            std::string resourcePath) {
  return ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, std::move(code), format,
                             std::move(message), std::move(resourcePath));
}

// What `path` names, or nothing when the system cannot tell.
std::optional<PathKind> inspect(const std::filesystem::path& path) {
  try {
    return fs::pathKind(path);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

// The warning for a file left out of the staging for the reason `skipped` gives.
ModelLoadDiagnostic skippedResource(detail::ResourceCopy skipped, ModelFormat format,
                                    const std::filesystem::path& source) {
  switch (skipped) {
    case detail::ResourceCopy::sparse:
      return warning("resource.sparse-skipped", format,
                     "A sparse resource file (one with holes) was not imported.", source.string());
    case detail::ResourceCopy::tooLarge:
      return warning("resource.too-large", format,
                     "A resource file larger than " +
                         std::to_string(detail::kLargestResourceFileBytes) +
                         " bytes was not imported.",
                     source.string());
    case detail::ResourceCopy::noSpace:
    case detail::ResourceCopy::copied:
      break;
  }
  return warning("resource.no-space", format,
                 "A resource file was not imported: it is larger than the free space left for the "
                 "import folder.",
                 source.string());
}

ModelLoadDiagnostic copyFailed(ModelFormat format, const std::filesystem::path& source) {
  return warning("resource.copy-failed", format, "A resource file could not be imported.",
                 source.string());
}

}  // namespace

bool hasMatchingExtension(std::string_view name, const ExtensionSet& extensions) {
  const std::string extension = fs::lowercasePathExtension(std::string(name));
  return !extension.empty() && extensions.contains(extension);
}

ResourceStager::ResourceStager(std::filesystem::path importRoot, ModelFormat format)
    : importRoot_(std::move(importRoot)),
      format_(format),
      rootFd_(detail::openDirectory(importRoot_)),
      rootIdentity_(detail::identityOf(rootFd_.get(), importRoot_)),
      record_(importRoot_) {}

bool ResourceStager::isImportRoot(const DirectoryEntry& entry) const {
  return entry.kind == PathKind::directory &&
         detail::FileIdentity{entry.device, entry.inode} == rootIdentity_;
}

fs::UniqueFd ResourceStager::duplicateRoot() const {
  fs::UniqueFd root(::fcntl(rootFd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!root.valid()) {
    throw FileError::systemFailure("open", importRoot_, errno);
  }
  return root;
}

fs::UniqueFd ResourceStager::openDestinationFolder(const std::filesystem::path& relative) const {
  fs::UniqueFd folder = duplicateRoot();
  std::filesystem::path reached = importRoot_;
  for (const auto& piece : relative) {
    const std::string name = piece.string();
    if (name.empty()) {
      continue;  // the empty last piece of a path that ends with "/"
    }
    if (name == "." || name == ".." || name == "/") {
      throw FileError::refusal(FileError::Kind::ioFailure, importRoot_ / relative);
    }
    reached /= name;
    folder = detail::openOrCreateDirectoryAt(folder.get(), name, reached);
  }
  return folder;
}

void ResourceStager::removeStaged(const std::filesystem::path& destination) {
  fs::removeTree(importRoot_ / destination);
  record_.forget(destination);
}

bool ResourceStager::takeEntry(std::vector<ModelLoadDiagnostic>& diagnostics) {
  if (entriesStaged_ < kMaximumStagedEntries) {
    ++entriesStaged_;
    return true;
  }
  if (!entryLimitReported_) {
    entryLimitReported_ = true;
    diagnostics.push_back(
        warning("resource.limit-reached", format_,
                "No more than " + std::to_string(kMaximumStagedEntries) +
                    " files and folders are imported for a model; the rest was left out.",
                importRoot_.string()));
  }
  return false;
}

void ResourceStager::copyItemIfNeeded(const std::filesystem::path& source,
                                      const std::filesystem::path& destination,
                                      std::vector<ModelLoadDiagnostic>& diagnostics) {
  const std::optional<PathKind> kind = inspect(source);
  if (kind == PathKind::symbolicLink) {
    throw ModelImportError::symbolicLinkNotAllowed(source.string());
  }
  fs::UniqueFd destinationFolder = openDestinationFolder(destination.parent_path());
  removeStaged(destination);

  if (kind == PathKind::directory) {
    const TreeCopyRules rules{nullptr, LinkRule::refuse, true, true, false};
    copyTree(detail::openDirectory(source), source, std::move(destinationFolder), destination,
             rules, diagnostics);
    return;
  }
  detail::copyRegularFileAt(AT_FDCWD, source.string(), source, destinationFolder.get(),
                            destination.filename().string());
  record_.noteCopy(destination, source);
}

bool ResourceStager::copyResourceFile(int sourceFolder, const std::string& name,
                                      const std::filesystem::path& sourcePath,
                                      int destinationFolder, const std::filesystem::path& staged,
                                      const TreeCopyRules& rules,
                                      std::vector<ModelLoadDiagnostic>& diagnostics) {
  if (!takeEntry(diagnostics)) {
    return false;
  }
  try {
    const detail::ResourceCopy copy = detail::copyRegularFileAt(
        sourceFolder, name, sourcePath, destinationFolder, name, rules.asResources);
    if (copy == detail::ResourceCopy::copied) {
      record_.noteCopy(staged, sourcePath);
    } else {
      diagnostics.push_back(skippedResource(copy, format_, sourcePath));
    }
  } catch (const FileError&) {
    record_.forget(staged);  // whatever was staged there is gone with the failed copy
    if (rules.failuresEnd) {
      throw;
    }
    diagnostics.push_back(copyFailed(format_, sourcePath));
  }
  return true;
}

fs::UniqueFd ResourceStager::openTreeDestination(fs::UniqueFd destinationParent,
                                                 const std::filesystem::path& destinationPath,
                                                 const std::filesystem::path& sourcePath,
                                                 const TreeCopyRules& rules) {
  const std::string destinationName = destinationPath.filename().string();
  if (destinationName.empty()) {
    return destinationParent;
  }
  if (rules.makesEveryFolder) {
    return detail::openOrCreateDirectoryAt(destinationParent.get(), destinationName, sourcePath);
  }
  throw FileError::refusal(FileError::Kind::ioFailure, sourcePath);
}

bool ResourceStager::copyFolderEntries(detail::FolderWalk& walk,
                                       const std::vector<DirectoryEntry>& entries,
                                       const std::filesystem::path& destinationPath,
                                       const TreeCopyRules& rules,
                                       std::vector<std::string>& subfolders,
                                       std::vector<ModelLoadDiagnostic>& diagnostics) {
  for (const DirectoryEntry& entry : entries) {
    if (isImportRoot(entry)) {
      continue;
    }
    if (entry.kind == PathKind::symbolicLink) {
      if (rules.links == LinkRule::refuse) {
        throw ModelImportError::symbolicLinkNotAllowed((walk.path() / entry.name).string());
      }
      if (rules.links == LinkRule::warn) {
        diagnostics.push_back(warning("resource.symlink-skipped", format_,
                                      "Symbolic link was not imported.",
                                      (walk.path() / entry.name).string()));
      }
      continue;
    }
    if (entry.kind == PathKind::directory) {
      if (!rules.makesEveryFolder || takeEntry(diagnostics)) {
        subfolders.push_back(entry.name);
      }
      continue;
    }
    if ((rules.extensions != nullptr && (entry.kind != PathKind::regularFile ||
                                         !hasMatchingExtension(entry.name, *rules.extensions)))) {
      continue;
    }
    try {
      if (!copyResourceFile(walk.fd(), entry.name, walk.path() / entry.name, walk.destination(),
                            destinationPath / walk.relative() / entry.name, rules, diagnostics)) {
        return false;
      }
    } catch (const FileError&) {
      // The copy's folder could not be made.
      if (rules.failuresEnd) {
        throw;
      }
      diagnostics.push_back(copyFailed(format_, walk.path() / entry.name));
    }
  }
  return true;
}

void ResourceStager::copyTree(fs::UniqueFd source, const std::filesystem::path& sourcePath,
                              fs::UniqueFd destinationParent,
                              const std::filesystem::path& destinationPath,
                              const TreeCopyRules& rules,
                              std::vector<ModelLoadDiagnostic>& diagnostics) {
  detail::FolderWalk walk(
      std::move(source), sourcePath, kMaximumFolderDepth,
      openTreeDestination(std::move(destinationParent), destinationPath, sourcePath, rules));
  bool depthReported = false;
  for (;;) {
    try {
      if (!walk.next()) {
        return;
      }
    } catch (const FileError& error) {
      if (rules.failuresEnd) {
        throw;
      }
      // A subfolder that cannot be opened (or became a link since it was listed) is left out;
      // the walk goes on with the next one.
      diagnostics.push_back(copyFailed(format_, error.path()));
      continue;
    }
    std::vector<DirectoryEntry> entries;
    try {
      entries = detail::listDirectory(walk.fd(), walk.path(), rules.extensions == nullptr);
    } catch (const FileError&) {
      if (rules.failuresEnd) {
        throw;
      }
      diagnostics.push_back(copyFailed(format_, walk.path()));
      continue;
    }
    std::vector<std::string> subfolders;
    if (!copyFolderEntries(walk, entries, destinationPath, rules, subfolders, diagnostics)) {
      return;  // the entry limit ends the staging
    }
    if (rules.makesEveryFolder) {
      try {
        walk.destination();  // made even when nothing in it is copied
      } catch (const FileError&) {
        if (rules.failuresEnd) {
          throw;
        }
        diagnostics.push_back(copyFailed(format_, walk.path()));
        continue;
      }
    }
    if (!walk.descend(std::move(subfolders)) && !depthReported) {
      depthReported = true;
      diagnostics.push_back(warning("resource.too-deep", format_,
                                    "Folders more than " + std::to_string(kMaximumFolderDepth) +
                                        " levels deep were not imported.",
                                    sourcePath.string()));
    }
  }
}

bool ResourceStager::pathContainsSymbolicLink(const std::filesystem::path& folder,
                                              std::string_view relativePath) {
  return fs::pathContainsSymbolicLink(folder, relativePath);
}

void ResourceStager::copyTopLevelAssets(const std::filesystem::path& folder,
                                        const ExtensionSet& extensions,
                                        const std::optional<std::vector<std::string>>& contents,
                                        std::vector<ModelLoadDiagnostic>& diagnostics) {
  fs::UniqueFd source;
  try {
    source = detail::openDirectory(folder);
  } catch (const FileError&) {
    return;  // a folder that cannot be listed has nothing to copy
  }
  std::vector<std::string> names;
  if (contents) {
    names = *contents;
  } else {
    try {
      for (const DirectoryEntry& entry : detail::listDirectory(source.get(), folder)) {
        names.push_back(entry.name);
      }
    } catch (const FileError&) {
      names.clear();
    }
  }
  // A matching folder is copied whole, as the item it is.
  const TreeCopyRules wholeFolder{nullptr, LinkRule::passOver, true, false, true};
  const TreeCopyRules file{&extensions, LinkRule::passOver, true, false, true};
  for (const std::string& name : names) {
    if (!hasMatchingExtension(name, extensions)) {
      continue;
    }
    const std::filesystem::path sourcePath = folder / name;
    const std::optional<PathKind> kind = inspect(sourcePath);
    if (!kind || kind == PathKind::symbolicLink || kind == PathKind::missing) {
      continue;  // a link is left behind without a remark, as in every asset folder
    }
    try {
      removeStaged(name);
      if (kind == PathKind::directory) {
        if (takeEntry(diagnostics)) {
          copyTree(detail::openDirectoryAt(source.get(), name, sourcePath), sourcePath,
                   duplicateRoot(), name, wholeFolder, diagnostics);
        }
      } else if (!copyResourceFile(source.get(), name, sourcePath, rootFd_.get(), name, file,
                                   diagnostics)) {
        return;
      }
    } catch (const FileError&) {
      diagnostics.push_back(copyFailed(format_, sourcePath));
    }
  }
}

void ResourceStager::copyResourceTree(const std::filesystem::path& source,
                                      const ExtensionSet& extensions,
                                      std::vector<ModelLoadDiagnostic>& diagnostics) {
  fs::UniqueFd folder;
  try {
    folder = detail::openDirectory(source);
  } catch (const FileError&) {
    return;
  }
  const TreeCopyRules rules{&extensions, LinkRule::warn, false, false, true};
  copyTree(std::move(folder), source, duplicateRoot(), {}, rules, diagnostics);
}

bool ResourceStager::copyAssetDirectoryIfPresent(const std::filesystem::path& source,
                                                 const std::filesystem::path& destination,
                                                 const ExtensionSet& extensions,
                                                 bool failuresEndTheCopy,
                                                 std::vector<ModelLoadDiagnostic>& diagnostics) {
  if (inspect(source) == PathKind::symbolicLink) {
    throw ModelImportError::symbolicLinkNotAllowed(source.string());
  }
  fs::UniqueFd sourceFolder;
  try {
    sourceFolder = detail::openDirectory(source);
  } catch (const FileError& error) {
    if (error.kind() == FileError::Kind::missing) {
      return false;
    }
    if (error.kind() == FileError::Kind::symbolicLink) {
      throw ModelImportError::symbolicLinkNotAllowed(source.string());
    }
    throw;
  }
  if (!takeEntry(diagnostics)) {
    return true;
  }
  const TreeCopyRules rules{&extensions, LinkRule::passOver, true, failuresEndTheCopy, true};
  copyTree(std::move(sourceFolder), source, openDestinationFolder(destination.parent_path()),
           destination, rules, diagnostics);
  return true;
}

void ResourceStager::collectAssetDirectories(std::vector<std::filesystem::path>& into) const {
  // Everything below the import root was staged within the depth limit (a glTF resource's
  // folders included), so the walk's limit cuts nothing.
  detail::FolderWalk walk(duplicateRoot(), importRoot_, kMaximumFolderDepth + 1);
  while (walk.next()) {
    if (walk.depth() > 0) {
      into.push_back(walk.path());
    }
    std::vector<DirectoryEntry> entries = detail::listDirectory(walk.fd(), walk.path());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DirectoryEntry& a, const DirectoryEntry& b) {
                       return detail::compareNaturally(a.name, b.name) < 0;
                     });
    std::vector<std::string> subfolders;
    for (const DirectoryEntry& entry : entries) {
      if (entry.kind == PathKind::directory) {
        subfolders.push_back(entry.name);
      }
    }
    walk.descend(std::move(subfolders));
  }
}

}  // namespace orvanel::import::staging
