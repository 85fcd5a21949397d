/*
 * Turns a texture path written in a model into a relative path and opens it below the search
 * folders. `lookupPath` reduces the written path. `load` tries each search folder in order and
 * hands the first regular file found to the texture cache, together with a way to reopen it. A
 * path with no usable name, or one that no folder holds, throws Error.
 */
#include "import/common/texture_lookup.h"

#include "platform/error/error.h"
#include "platform/fs/confined_file.h"

namespace orvanel::import::detail {

TextureLookup::TextureLookup(TextureCache& images, std::vector<std::filesystem::path> searchFolders,
                             int maximumSide, const fs::RelativePathRules& rules)
    : images_(images),
      searchFolders_(std::move(searchFolders)),
      maximumSide_(maximumSide),
      rules_(rules) {}

std::filesystem::path TextureLookup::lookupPath(const std::string& texturePath,
                                                const fs::RelativePathRules& rules) {
  // A path holding a NUL byte yields an empty path, which `load` rejects as having no usable file
  // name.
  if (texturePath.find('\0') != std::string::npos) {
    return {};
  }
  // A file URL names a path on the machine that wrote the model: only its file name counts.
  if (texturePath.starts_with("file:")) {
    return fs::writtenFileName(texturePath.substr(5), {.uriReference = true});
  }
  const fs::RelativeResourcePath parsed = fs::parseRelativeResourcePath(texturePath, rules);
  if (parsed.followable()) {
    // Looked up below each search folder, as far as it stays below it.
    if (const auto inside = fs::pathInsideRoot({}, parsed.path())) {
      return *inside;
    }
  }
  return fs::writtenFileName(texturePath, rules);
}

std::shared_ptr<image::TextureImage> TextureLookup::load(const std::string& texturePath) {
  std::filesystem::path relative = lookupPath(texturePath, rules_);
  // "." and ".." would name a folder rather than a file.
  if (relative.empty() || relative == "." || relative == "..") {
    throw Error("The texture " + texturePath + " has no usable file name.");
  }
  // The first folder holding a regular file wins; later folders are not tried.
  for (const auto& folder : searchFolders_) {
    std::optional<fs::ConfinedFile> file = fs::openConfinedRegularFile(folder, relative);
    if (!file) {
      continue;
    }
    return images_.file(
        *file, [folder, relative] { return fs::openConfinedRegularFileOrThrow(folder, relative); },
        texturePath, maximumSide_);
  }
  throw Error("The texture " + texturePath + " was not found in the model's folders.");
}

}  // namespace orvanel::import::detail
