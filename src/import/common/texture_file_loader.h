#pragma once

#include <filesystem>
#include <string>

#include "import/common/texture_cache.h"
#include "platform/scene/material_property.h"

namespace orvanel::import {

/// The texture file `open` opens, for a material: registered with `images`, so that every
/// material naming the same file shares one image, decoded once (see import::TextureCache::file;
/// `maximumSide` is the largest side decoded). Always answers a reference naming `path`; its image
/// is null when the file could not be opened or its header read, and `failure` (when given) then
/// receives the reason.
sg::MaterialImage loadTextureFile(import::TextureCache& images,
                                  const import::TextureCache::FileOpener& open,
                                  const std::filesystem::path& path, int maximumSide,
                                  std::string* failure = nullptr);

}  // namespace orvanel::import
