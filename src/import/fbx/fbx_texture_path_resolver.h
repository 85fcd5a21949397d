#pragma once

#include "import/fbx/scene_texture.h"
#include "platform/fs/confined_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// Finds the file of one FBX texture. The candidates are the texture's file name, relative file
/// name and absolute file name, in this order. A candidate is looked up in each search folder
/// (the model file's folder, then the asset directories): first as written, then by its last
/// path component. A candidate that is absolute or climbs with ".." is never opened as
/// written, only looked up by its last component, so a model cannot name files outside the
/// folders it was given. Only regular files (not links) are found. Both "/" and "\" separate
/// path components.
std::optional<std::filesystem::path> resolvedPathForSingleTexture(
    const fbx::Texture& texture, const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories);

/// Opens a texture file found by resolvedPathForSingleTexture with the same model path and asset
/// directories: below the search folder it was found in, every component without following a
/// link. Throws fs::FileError when it cannot be opened that way.
fs::ConfinedFile openResolvedTextureFile(
    const std::filesystem::path& path, const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories);

/// The bytes of a texture file opened by openResolvedTextureFile, which may hold at most
/// `maximumByteCount` bytes. Throws fs::FileError when it cannot be read that way.
std::string readResolvedTextureFile(const std::filesystem::path& path,
                                    const std::filesystem::path& modelPath,
                                    const std::vector<std::filesystem::path>& assetDirectories,
                                    std::size_t maximumByteCount);

}  // namespace orvanel::import::fbx
