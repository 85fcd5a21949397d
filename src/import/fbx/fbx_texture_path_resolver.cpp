/*
 * Finds, opens and reads texture files for a model, all against one search-folder list: the
 * model's own folder first, then the asset directories in the order given.
 * resolvedPathForSingleTexture returns a search folder joined with a relative path it has checked.
 * openResolvedTextureFile splits such a path again against the same list and opens it from the
 * first folder that contains it. readResolvedTextureFile reads from that open file with a byte
 * cap, so all three calls must get the same model path and directories.
 */
#include "import/fbx/fbx_texture_path_resolver.h"

#include <algorithm>
#include <string>

#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/confined_file.h"
#include "platform/fs/file_error.h"
#include "platform/fs/relative_resource_path.h"

namespace orvanel::import::fbx {

namespace {

std::vector<std::filesystem::path> searchFolders(
    const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories) {
  std::vector<std::filesystem::path> folders;
  folders.push_back(modelPath.parent_path());
  folders.insert(folders.end(), assetDirectories.begin(), assetDirectories.end());
  return folders;
}

// A regular file at `relative` below `folder`, reached without following any link.
bool isRegularFileBelow(const std::filesystem::path& folder,
                        const std::filesystem::path& relative) {
  // A model path with no folder part, such as a bare file name, has an empty parent; "." then
  // makes the current directory the root.
  return fs::openConfinedRegularFile(folder.empty() ? "." : folder, relative).has_value();
}

bool isOrdinaryComponent(const std::filesystem::path& name) {
  const std::string text = name.string();
  // Accepts only a single component: a written name that is empty, "." or "..", or that still
  // holds "/", is never joined onto a folder.
  return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos;
}

}  // namespace

std::optional<std::filesystem::path> resolvedPathForSingleTexture(
    const fbx::Texture& texture, const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories) {
  const std::vector<std::filesystem::path> folders = searchFolders(modelPath, assetDirectories);
  for (const std::string* candidate :
       {&texture.filename, &texture.relativeFilename, &texture.absoluteFilename}) {
    if (candidate->empty()) {
      continue;
    }
    // A path that is absolute, names a drive or climbs out of its folder is looked up by its file
    // name alone.
    const fs::RelativeResourcePath parsed = fs::parseRelativeResourcePath(*candidate, {});
    const std::optional<std::filesystem::path> path =
        parsed.followable() ? fs::pathInsideRoot({}, parsed.path()) : std::nullopt;
    const std::filesystem::path name = fs::writtenFileName(*candidate, {});
    // Folder order wins over the form of the candidate: for "tex/a.png" the model folder is tried
    // as "tex/a.png" and then as "a.png" before any asset directory is tried.
    for (const std::filesystem::path& folder : folders) {
      if (path && isRegularFileBelow(folder, *path)) {
        return folder / *path;
      }
      if (isOrdinaryComponent(name) && isRegularFileBelow(folder, name)) {
        return folder / name;
      }
    }
  }
  return std::nullopt;
}

fs::ConfinedFile openResolvedTextureFile(
    const std::filesystem::path& path, const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories) {
  for (const std::filesystem::path& folder : searchFolders(modelPath, assetDirectories)) {
    const std::filesystem::path root = folder.empty() ? "." : folder;
    if (const auto relative = fs::pathInsideRoot(root, path)) {
      return fs::openConfinedRegularFileOrThrow(root, *relative);
    }
  }
  // Reached when no search folder contains the path, as when the lists differ from those used to
  // resolve it.
  throw fs::FileError::refusal(fs::FileError::Kind::missing, path);
}

std::string readResolvedTextureFile(const std::filesystem::path& path,
                                    const std::filesystem::path& modelPath,
                                    const std::vector<std::filesystem::path>& assetDirectories,
                                    std::size_t maximumByteCount) {
  const fs::ConfinedFile file = openResolvedTextureFile(path, modelPath, assetDirectories);
  return fs::readAtMost(file.fd(), maximumByteCount, path, file.size());
}

}  // namespace orvanel::import::fbx
