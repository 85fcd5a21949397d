#pragma once

#include "import/fbx/fbx_load_options.h"
#include "import/fbx/scene.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace orvanel::import::fbx {

/// Reads an FBX file (binary 7.x or ASCII) into a scene. The file is opened without following
/// a final symbolic link and must be a regular file. Files the file names refer to (textures,
/// geometry caches) are never opened here. Throws `detail::LoadError` with a clear reason for
/// anything that cannot be read.
Scene loadFile(const std::filesystem::path& path, const LoadOptions& options = {});

/// Reads an FBX document held in memory. Throws `detail::LoadError`.
Scene loadMemory(std::span<const std::uint8_t> bytes, const LoadOptions& options = {});

/// The most that the compressed arrays of a file of `fileBytes` may expand to in all.
std::uint64_t inflateBudgetFor(std::uint64_t fileBytes, const LoadOptions& options = {});

}  // namespace orvanel::import::fbx
