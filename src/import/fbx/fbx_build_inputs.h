#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvanel {

/// The largest image side decoded from an FBX file when the caller names none; a larger
/// embedded or referenced image is reported and left out.
inline constexpr int kDefaultMaximumTextureSide = 16384;

/// What the FBX scene builder needs to find and decode textures.
struct FbxBuildInputs {
  std::filesystem::path modelPath;
  std::vector<std::filesystem::path> assetDirectories;
  int maximumTextureSide = kDefaultMaximumTextureSide;
};

}  // namespace orvanel
