#include "import/fbx/fbx_texture_path_resolver.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace orvanel {

namespace {

bool isRegularFile(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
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
  std::vector<std::filesystem::path> folders;
  folders.push_back(modelPath.parent_path());
  folders.insert(folders.end(), assetDirectories.begin(), assetDirectories.end());
  for (const std::string* candidate :
       {&texture.filename, &texture.relativeFilename, &texture.absoluteFilename}) {
    if (candidate->empty()) {
      continue;
    }
    const std::filesystem::path path = standardised(*candidate);
    const bool confined = !climbsOrIsAbsolute(path, *candidate);
    const std::filesystem::path name = path.filename();
    for (const std::filesystem::path& folder : folders) {
      if (confined && isRegularFile(folder / path)) {
        return folder / path;
      }
      if (isOrdinaryComponent(name) && isRegularFile(folder / name)) {
        return folder / name;
      }
    }
  }
  return std::nullopt;
}

}  // namespace orvanel
