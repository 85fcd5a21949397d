#include "import/fbx/fbx_texture_path_resolver.h"

#include <algorithm>
#include <string>

#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/confined_file.h"
#include "platform/fs/file_error.h"

namespace orvanel {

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
  return fs::openConfinedRegularFile(folder.empty() ? "." : folder, relative).has_value();
}

std::filesystem::path standardised(const std::string& candidate) {
  std::string text = candidate;
  std::replace(text.begin(), text.end(), '\\', '/');
  return std::filesystem::path(text).lexically_normal();
}

bool climbsOrIsAbsolute(const std::filesystem::path& path, const std::string& written) {
  // Windows drive paths ("C:/...") count as absolute too.
  if (path.is_absolute() || (written.size() > 1 && written[1] == ':')) {
    return true;
  }
  return std::any_of(path.begin(), path.end(),
                     [](const std::filesystem::path& part) { return part == ".."; });
}

bool isOrdinaryComponent(const std::filesystem::path& name) {
  const std::string text = name.string();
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
    const std::filesystem::path path = standardised(*candidate);
    const bool confined = !climbsOrIsAbsolute(path, *candidate);
    const std::filesystem::path name = path.filename();
    for (const std::filesystem::path& folder : folders) {
      if (confined && isRegularFileBelow(folder, path)) {
        return folder / path;
      }
      if (isOrdinaryComponent(name) && isRegularFileBelow(folder, name)) {
        return folder / name;
      }
    }
  }
  return std::nullopt;
}

std::string readResolvedTextureFile(const std::filesystem::path& path,
                                    const std::filesystem::path& modelPath,
                                    const std::vector<std::filesystem::path>& assetDirectories,
                                    std::size_t maximumByteCount) {
  for (const std::filesystem::path& folder : searchFolders(modelPath, assetDirectories)) {
    const std::filesystem::path root = folder.empty() ? "." : folder;
    if (const auto relative = fs::pathInsideRoot(root, path)) {
      const fs::ConfinedFile file = fs::openConfinedRegularFileOrThrow(root, *relative);
      return fs::readAtMost(file.fd(), maximumByteCount, path, file.size());
    }
  }
  throw fs::FileError::refusal(fs::FileError::Kind::missing, path);
}

}  // namespace orvanel
