#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/image_decoder.h"

namespace orvanel {

/// What the FBX scene builder needs to find and decode textures.
struct FbxBuildInputs {
  std::filesystem::path modelPath;
  std::vector<std::filesystem::path> assetDirectories;
  /// The largest image side decoded; a larger embedded or referenced image is reported and left
  /// out.
  int maximumTextureSide = image::kMaximumTextureSide;
};

}  // namespace orvanel
