#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/common/texture_cache.h"
#include "platform/image/image_decoder.h"

namespace orvanel::import::fbx {

/// What the FBX scene builder needs to find and decode textures.
struct FbxBuildInputs {
  std::filesystem::path modelPath;
  std::vector<std::filesystem::path> assetDirectories;
  /// The largest image side decoded; a larger embedded or referenced image is reported and left
  /// out.
  int maximumTextureSide = image::kMaximumTextureSide;
  /// Where the textures are registered, each file and each embedded image once.
  std::shared_ptr<import::TextureCache> images = std::make_shared<import::TextureCache>();
};

}  // namespace orvanel::import::fbx
