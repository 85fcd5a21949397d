#pragma once

#include <filesystem>
#include <memory>

namespace Assimp {
class IOSystem;
}

namespace orvanel::loaders::detail {

/// An Assimp file system that opens files only inside `root` (the folder of the staged model)
/// and never through a symbolic link. Assimp asks it for the model and for the files the model
/// names (material libraries); anything else is reported as missing.
std::unique_ptr<Assimp::IOSystem> makeConfinedIOSystem(const std::filesystem::path& root);

}  // namespace orvanel::loaders::detail
