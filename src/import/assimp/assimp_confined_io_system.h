#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace Assimp {
class IOSystem;
}

namespace orvanel::import::assimp::detail {

/// An Assimp file system that opens files only inside `root` (the folder of the staged model)
/// and never through a symbolic link. Assimp asks it for the model and for the files the model
/// names; anything else is reported as missing. With `onlyFile` it opens that one file below the
/// root and reports every other file as missing, so Assimp reads nothing the model names (an OBJ
/// file's material libraries are read by our own reader).
std::unique_ptr<Assimp::IOSystem> makeConfinedIOSystem(
    const std::filesystem::path& root,
    std::optional<std::filesystem::path> onlyFile = std::nullopt);

}  // namespace orvanel::import::assimp::detail
