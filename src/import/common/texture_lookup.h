#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/relative_resource_path.h"
#include "platform/image/rgba_image.h"

namespace orvanel::loaders::detail {

/// Finds and decodes the texture files a model names. A relative path that stays below its
/// folder is looked up as written in each search folder in order; any other path (absolute, a
/// file URL, a drive, one that climbs with "..": see fs::parseRelativeResourcePath) is never
/// opened as written: its file name alone is looked up instead. Files are opened without
/// following links and must be regular files.
class TextureLookup {
 public:
  /// `rules` say how the model's format writes texture paths; by default as modelling tools
  /// write file paths (a backslash separates folders, "%" is a character of a name).
  TextureLookup(std::vector<std::filesystem::path> searchFolders, int maximumSide,
                const fs::RelativePathRules& rules = {});

  /// The decoded image of `texturePath`, cached per path. Throws orvanel::Error (the image
  /// library's or a lookup failure) when it cannot be found, read or decoded.
  std::shared_ptr<const image::RgbaImage> load(const std::string& texturePath);

  /// The relative path to look up for a texture path as written; empty when there is none.
  static std::filesystem::path lookupPath(const std::string& texturePath,
                                          const fs::RelativePathRules& rules);

 private:
  std::vector<std::filesystem::path> searchFolders_;
  int maximumSide_;
  fs::RelativePathRules rules_;
  std::vector<std::pair<std::string, std::shared_ptr<const image::RgbaImage>>> cache_;
};

}  // namespace orvanel::loaders::detail
