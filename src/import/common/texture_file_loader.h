#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/fs/confined_file.h"
#include "platform/scene/material_property.h"

namespace orvanel {

/// The largest texture file read.
inline constexpr std::size_t kMaximumTextureFileByteCount = std::size_t{1} << 30;

/// Reads and decodes the texture file at `path` for a material: opened without following a
/// final link, a regular file of at most kMaximumTextureFileByteCount bytes, decoded to RGBA8
/// with image::kMaximumTextureSide as the side limit. Always answers a reference naming `path`; its
/// image is null when the file could not be read or decoded, and `failure` (when given) then
/// receives the reason.
sg::MaterialImage loadTextureFile(const std::filesystem::path& path,
                                  std::string* failure = nullptr);

/// As loadTextureFile, reading the texture from `file`, opened already; `path` names it.
sg::MaterialImage loadTextureFile(const fs::ConfinedFile& file, const std::filesystem::path& path,
                                  std::string* failure = nullptr);

}  // namespace orvanel
