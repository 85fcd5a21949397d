#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/rgba_image.h"

namespace orvanel::loaders::detail {

/// Finds and decodes the texture files a model names. A relative path that stays below its
/// folder is looked up as written in each search folder in order; any other path (absolute, a
/// file URI, one that climbs with "..") is never opened as written: its file name alone is
/// looked up instead. Files are opened without following links and must be regular files.
class TextureLookup {
 public:
  TextureLookup(std::vector<std::filesystem::path> searchFolders, int maximumSide);

  /// The decoded image of `texturePath`, cached per path. Throws orvanel::Error (the image
  /// library's or a lookup failure) when it cannot be found, read or decoded.
  std::shared_ptr<const image::RgbaImage> load(const std::string& texturePath);

  /// The relative path to look up for a texture path as written.
  static std::filesystem::path lookupPath(const std::string& texturePath);

 private:
  std::vector<std::filesystem::path> searchFolders_;
  int maximumSide_;
  std::vector<std::pair<std::string, std::shared_ptr<const image::RgbaImage>>> cache_;
};

}  // namespace orvanel::loaders::detail
