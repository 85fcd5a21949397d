#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/common/texture_cache.h"
#include "platform/fs/relative_resource_path.h"
#include "platform/image/texture_image.h"

namespace orvanel::import::detail {

/// Finds and decodes the texture files a model names. A relative path that stays below its
/// folder is looked up as written in each search folder in order; any other path (absolute, a
/// file URL, a drive, one that climbs with "..": see fs::parseRelativeResourcePath) is never
/// opened as written: its file name alone is looked up instead. Files are opened without
/// following links and must be regular files. The images found are registered with a texture
/// cache, so that a file is decoded once however its path is spelt.
class TextureLookup {
 public:
  /// `rules` say how the model's format writes texture paths; by default as modelling tools
  /// write file paths (a backslash separates folders, "%" is a character of a name).
  TextureLookup(TextureCache& images, std::vector<std::filesystem::path> searchFolders,
                int maximumSide, const fs::RelativePathRules& rules = {});

  /// The image of the file `texturePath` names (one per file, see TextureCache::file). Throws
  /// orvanel::Error (the image library's or a lookup failure) when it cannot be found, read or
  /// its header is not that of an image within the side limit.
  std::shared_ptr<image::TextureImage> load(const std::string& texturePath);

  /// The relative path to look up for a texture path as written; empty when there is none.
  static std::filesystem::path lookupPath(const std::string& texturePath,
                                          const fs::RelativePathRules& rules);

 private:
  TextureCache& images_;
  std::vector<std::filesystem::path> searchFolders_;
  int maximumSide_;
  fs::RelativePathRules rules_;
};

}  // namespace orvanel::import::detail
