/*
 * Copies a model's outside resources into an import root held open as a directory descriptor. Each
 * destination is opened piece by piece beneath that descriptor, creating missing folders, and an
 * existing item is removed before it is copied over. Folder trees are walked with FolderWalk, and
 * the import root is left out wherever a walk meets it. Each method refuses, skips or reports
 * symbolic links in its own way. glTF resources are found from the manifest's buffer and image
 * URIs by searching given folders in order, and problems that do not stop an import become warning
 * diagnostics.
 */
#include "import/resource_stager.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <algorithm>
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>

#include "import/detail/folder_walk.h"
#include "import/detail/natural_name_order.h"
#include "import/gltf_resource_uri.h"
#include "import/gltf_scene_loader_error.h"
#include "import/model_import_error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"
#include "platform/fs/owned_directory.h"
#include "platform/fs/path_components.h"
#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"

namespace orvanel {
namespace {

using detail::DirectoryEntry;
using fs::FileError;
using fs::PathKind;

// A glTF manifest is read whole; the bound is the largest file a 32-bit GLB length can describe.
constexpr std::size_t kMaximumManifestByteCount = std::numeric_limits<std::uint32_t>::max();

// Every diagnostic this file emits is a warning built here.
ModelLoadDiagnostic warning(std::string code, ModelFormat format, std::string message,
                            std::string resourcePath) {
  return ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, std::move(code), format,
                             std::move(message), std::move(resourcePath));
}

// Empty pieces are dropped: "a//b/" gives {"a", "b"} and "" gives nothing. The loop runs while
// start <= size so the piece after the last slash is taken.
std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) {
      end = path.size();
    }
    if (end > start) {
      pieces.emplace_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return pieces;
}

// What `path` names, or nothing when the system cannot tell.
std::optional<PathKind> inspect(const std::filesystem::path& path) {
  // A failed inspection gives nullopt, which equals no PathKind, so callers treat an unknown kind
  // as not a link.
  try {
    return fs::pathKind(path);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

// stat (following links): whether anything usable exists at `path`.
bool existsFollowingLinks(const std::filesystem::path& path) {
  // Unlike inspect, stat follows links, so a link to an existing target counts as present.
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

bool hasMatchingExtension(std::string_view name, const ExtensionSet& extensions) {
  // The extension is lowercased before lookup, and a name without one never matches.
  const std::string extension = fs::lowercasePathExtension(std::string(name));
  return !extension.empty() && extensions.contains(extension);
}

// Every later destination is reached through rootFd_; rootIdentity_ keeps its device and inode for
// isImportRoot.
ResourceStager::ResourceStager(std::filesystem::path importRoot)
    : importRoot_(std::move(importRoot)),
      rootFd_(detail::openDirectory(importRoot_)),
      rootIdentity_(detail::identityOf(rootFd_.get(), importRoot_)) {}

bool ResourceStager::isImportRoot(const DirectoryEntry& entry) const {
  // Matching by device and inode recognises the root under any path a walk reaches it by.
  return entry.kind == PathKind::directory &&
         detail::FileIdentity{entry.device, entry.inode} == rootIdentity_;
}

fs::UniqueFd ResourceStager::openDestinationFolder(const std::filesystem::path& relative) const {
  // A duplicate, so replacing folder below never closes rootFd_ itself.
  fs::UniqueFd folder(::fcntl(rootFd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!folder.valid()) {
    throw FileError::systemFailure("open", importRoot_, errno);
  }
  std::filesystem::path reached = importRoot_;
  for (const auto& piece : relative) {
    const std::string name = piece.string();
    if (name.empty()) {
      continue;  // the empty last piece of a path that ends with "/"
    }
    // "." and ".." would step outside the chain of opened folders, and "/" is the root piece of an
    // absolute path; refusing them keeps each destination beneath the import root. Example:
    // "textures/wood" opens or creates textures, then wood inside it.
    if (name == "." || name == ".." || name == "/") {
      throw FileError::refusal(FileError::Kind::ioFailure, importRoot_ / relative);
    }
    reached /= name;
    folder = detail::openOrCreateDirectoryAt(folder.get(), name, reached);
  }
  return folder;
}

void ResourceStager::copyItemIfNeeded(const std::filesystem::path& source,
                                      const std::filesystem::path& destination) const {
  // A source that is itself a symbolic link is refused before anything at the destination is
  // touched.
  const std::optional<PathKind> kind = inspect(source);
  if (kind == PathKind::symbolicLink) {
    throw ModelImportError::symbolicLinkNotAllowed(source.string());
  }
  const std::filesystem::path parent = destination.parent_path();
  const std::string name = destination.filename().string();
  fs::UniqueFd destinationFolder = openDestinationFolder(parent);
  // The old item, file or tree, is removed first, so the copy replaces it instead of merging into
  // it.
  fs::removeTree(importRoot_ / destination);

  if (kind == PathKind::directory) {
    // Whole folders are copied unfiltered with hidden entries included, and any link inside stops
    // the copy with an error.
    copyFolder(detail::openDirectory(source), source, destination, nullptr, true);
    return;
  }
  // The source is opened by path from the current directory, the destination by name inside its
  // opened parent.
  detail::copyRegularFileAt(AT_FDCWD, source.string(), source, destinationFolder.get(), name);
}

void ResourceStager::copyFolder(fs::UniqueFd source, const std::filesystem::path& sourcePath,
                                const std::filesystem::path& destination,
                                const ExtensionSet* extensions, bool refuseLinks) const {
  detail::FolderWalk walk(std::move(source), sourcePath);
  while (auto folder = walk.next()) {
    const std::filesystem::path destinationRelative = destination / folder->relative;
    fs::UniqueFd destinationFolder = openDestinationFolder(destinationRelative);
    std::vector<std::string> subfolders;
    // Only an unfiltered copy takes hidden entries.
    const bool includeHidden = extensions == nullptr;
    for (const DirectoryEntry& entry :
         detail::listDirectory(folder->fd->get(), folder->path, includeHidden)) {
      const std::filesystem::path entrySource = folder->path / entry.name;
      // Skipping the import root keeps a copy from descending into its own output when the root
      // lies inside the source tree.
      if (isImportRoot(entry)) {
        continue;
      }
      if (entry.kind == PathKind::symbolicLink) {
        if (refuseLinks) {
          throw ModelImportError::symbolicLinkNotAllowed(entrySource.string());
        }
        continue;
      }
      if (entry.kind == PathKind::directory) {
        // Subfolders are created even if they end up with no matching files.
        openDestinationFolder(destinationRelative / entry.name);
        subfolders.push_back(entry.name);
        continue;
      }
      if (extensions != nullptr && !hasMatchingExtension(entry.name, *extensions)) {
        continue;
      }
      detail::copyRegularFileAt(folder->fd->get(), entry.name, entrySource, destinationFolder.get(),
                                entry.name);
    }
    // Only the subfolders gathered here are walked next, so links and the import root never enter
    // the walk.
    walk.descend(*folder, subfolders);
  }
}

bool ResourceStager::pathContainsSymbolicLink(const std::filesystem::path& folder,
                                              std::string_view relativePath) {
  // Checks folder/a, then folder/a/b, and so on down to the last piece; folder itself is not
  // checked.
  std::filesystem::path reached = folder;
  for (const std::string& piece : splitPath(relativePath)) {
    reached /= piece;
    if (inspect(reached) == PathKind::symbolicLink) {
      return true;
    }
  }
  return false;
}

void ResourceStager::copyTopLevelAssets(
    const std::filesystem::path& folder, const ExtensionSet& extensions,
    const std::optional<std::vector<std::string>>& contents) const {
  std::vector<std::string> names;
  // Names given by the caller replace a listing of the folder.
  if (contents) {
    names = *contents;
  } else {
    try {
      fs::UniqueFd fd = detail::openDirectory(folder);
      for (const DirectoryEntry& entry : detail::listDirectory(fd.get(), folder)) {
        names.push_back(entry.name);
      }
    } catch (const FileError&) {
      // An unreadable folder means nothing is copied and nothing is reported.
      names.clear();
    }
  }
  for (const std::string& name : names) {
    if (!hasMatchingExtension(name, extensions)) {
      continue;
    }
    try {
      // Each matching asset lands at the import root under its own name, and a failed copy is
      // passed over.
      copyItemIfNeeded(folder / name, name);
    } catch (const Error&) {
      // A top-level asset that cannot be staged (a link among them) is left behind silently.
    }
  }
}

void ResourceStager::copyGLTFResources(const std::filesystem::path& model,
                                       const std::vector<std::filesystem::path>& searchFolders,
                                       std::vector<ModelLoadDiagnostic>& diagnostics) const {
  const std::string text = fs::readRegularFile(model, kMaximumManifestByteCount);
  nlohmann::json manifest;
  try {
    manifest = json::parseJson(text, kMaximumManifestByteCount);
  } catch (const json::JsonError& error) {
    // The parser's sentence alone names neither the file nor its format.
    throw GLTFSceneLoaderError::loadFailed(model, error.description());
  }
  // Anything but an object at the top is rejected before URIs are looked for.
  if (!manifest.is_object()) {
    throw ModelImportError::invalidGLTFManifest(model);
  }

  // Distinct URIs in code-point order (byte order of UTF-8 is code-point order).
  std::set<std::string> uris;
  for (const char* key : {"buffers", "images"}) {
    const auto member = manifest.find(key);
    // A member that is missing, not an array, or holding any non-object element is ignored whole:
    // one stray element hides every URI of its array.
    if (member == manifest.end() || !member->is_array() ||
        !std::all_of(member->begin(), member->end(),
                     [](const nlohmann::json& element) { return element.is_object(); })) {
      continue;
    }
    for (const nlohmann::json& element : *member) {
      const auto uri = element.find("uri");
      if (uri != element.end() && uri->is_string()) {
        // The set drops URIs shared by several buffers or images, so each resource is looked up
        // and copied once.
        uris.insert(uri->get<std::string>());
      }
    }
  }

  for (const std::string& uri : uris) {
    const GltfResourceUriCheck check = checkGltfResourceUri(uri);
    if (check.kind == GltfResourceUriCheck::Kind::embeddedData) {
      continue;
    }
    // An unsafe URI stops all staging with an error, unlike a missing resource, which only warns.
    if (check.kind == GltfResourceUriCheck::Kind::unsafe) {
      throw ModelImportError::unsafeResourcePath(uri);
    }
    std::optional<std::filesystem::path> found;
    // Folders are tried in the given order. The first with an existing target and no link along
    // the relative path wins, so a target reached through a link sends the search on to the next
    // folder.
    for (const std::filesystem::path& folder : searchFolders) {
      const std::filesystem::path candidate = folder / check.relativePath;
      if (existsFollowingLinks(candidate) &&
          !pathContainsSymbolicLink(folder, check.relativePath)) {
        found = candidate;
        break;
      }
    }
    if (!found) {
      diagnostics.push_back(warning("resource.missing", ModelFormat::gltf,
                                    "glTF resource '" + uri + "' was not found.", uri));
      continue;
    }
    // Copied to its relative path under the import root, keeping the layout the manifest refers
    // to.
    copyItemIfNeeded(*found, check.relativePath);
  }
}

void ResourceStager::copyResourceTree(const std::filesystem::path& source,
                                      const ExtensionSet& extensions, ModelFormat format,
                                      std::vector<ModelLoadDiagnostic>& diagnostics) const {
  std::optional<detail::FolderWalk> walk;
  try {
    // A source that cannot be opened yields no resources and no diagnostics.
    walk.emplace(detail::openDirectory(source), source);
  } catch (const FileError&) {
    return;
  }
  for (;;) {
    std::optional<detail::FolderWalk::Folder> folder;
    std::vector<DirectoryEntry> entries;
    try {
      folder = walk->next();
      if (!folder) {
        break;
      }
      // When a listing fails, descend is never called for that folder, so its whole subtree is
      // left out.
      entries = detail::listDirectory(folder->fd->get(), folder->path);
    } catch (const FileError&) {
      continue;  // a part of the tree that cannot be read is passed over
    }
    std::vector<std::string> subfolders;
    for (const DirectoryEntry& entry : entries) {
      const std::filesystem::path entryPath = folder->path / entry.name;
      if (isImportRoot(entry)) {
        continue;
      }
      if (entry.kind == PathKind::symbolicLink) {
        diagnostics.push_back(warning("resource.symlink-skipped", format,
                                      "Symbolic link was not imported.", entryPath.string()));
        continue;
      }
      if (entry.kind == PathKind::directory) {
        subfolders.push_back(entry.name);
        continue;
      }
      // Entries that are neither directories nor regular files are passed over without a warning.
      if (entry.kind != PathKind::regularFile || !hasMatchingExtension(entry.name, extensions)) {
        continue;
      }
      try {
        // Destination folders are created only for files actually copied, keeping each file's path
        // relative to the source.
        fs::UniqueFd destination = openDestinationFolder(folder->relative);
        fs::removeTree(importRoot_ / folder->relative / entry.name);
        detail::copyRegularFileAt(folder->fd->get(), entry.name, entryPath, destination.get(),
                                  entry.name);
      } catch (const Error&) {
        // A failed file costs one warning and the walk goes on.
        diagnostics.push_back(warning("resource.copy-failed", format,
                                      "A resource file could not be imported.",
                                      entryPath.string()));
      }
    }
    walk->descend(*folder, subfolders);
  }
}

bool ResourceStager::copyAssetDirectoryIfPresent(const std::filesystem::path& source,
                                                 const std::filesystem::path& destination,
                                                 const ExtensionSet& extensions) const {
  // Checked before opening, so a linked asset directory is refused rather than followed.
  if (inspect(source) == PathKind::symbolicLink) {
    throw ModelImportError::symbolicLinkNotAllowed(source.string());
  }
  fs::UniqueFd sourceFolder;
  try {
    sourceFolder = detail::openDirectory(source);
  } catch (const FileError& error) {
    // A missing directory is an ordinary outcome: false, with nothing copied.
    if (error.kind() == FileError::Kind::missing) {
      return false;
    }
    if (error.kind() == FileError::Kind::symbolicLink) {
      throw ModelImportError::symbolicLinkNotAllowed(source.string());
    }
    throw;
  }
  // Filtered copy: hidden entries are left out and links inside are skipped silently.
  copyFolder(std::move(sourceFolder), source, destination, &extensions, false);
  return true;
}

void ResourceStager::collectAssetDirectories(std::vector<std::filesystem::path>& into) const {
  fs::UniqueFd root(::fcntl(rootFd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!root.valid()) {
    throw FileError::systemFailure("open", importRoot_, errno);
  }
  detail::FolderWalk walk(std::move(root), importRoot_);
  while (auto folder = walk.next()) {
    // The root itself has an empty relative path and is left out; every folder beneath it is
    // collected.
    if (!folder->relative.empty()) {
      into.push_back(folder->path);
    }
    std::vector<DirectoryEntry> entries = detail::listDirectory(folder->fd->get(), folder->path);
    // Natural name order fixes the order subfolders are handed to the walk, whatever order the
    // system lists them in.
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
    walk.descend(*folder, subfolders);
  }
}

}  // namespace orvanel
