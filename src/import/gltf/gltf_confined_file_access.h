#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/confined_file.h"

namespace tinygltf {
class TinyGLTF;
}

namespace orvanel::import::gltf::detail {

/// The file access tinygltf is given in place of its own: paths are taken literally (no `~` or
/// variable expansion), only regular files strictly inside one folder are read, each component
/// below that folder is opened without following a symbolic link, and nothing is ever written.
/// Buffers and images of glTF and GLB files alike are read through it.
class GltfConfinedFileAccess {
 public:
  /// The largest file read for one buffer or image.
  static constexpr std::size_t kMaximumFileByteCount = 0xFFFF'FFFFu;

  explicit GltfConfinedFileAccess(std::filesystem::path folder);

  /// Installs the callbacks on `loader`; this object must outlive the loader's use.
  void install(tinygltf::TinyGLTF& loader) const;

  /// True when `path` names a regular file inside the folder, reached without links.
  bool exists(const std::string& path) const;
  /// The bytes of that file; nothing (with `error` set) when it is outside the folder, reached
  /// through a link, not a regular file, too large or unreadable.
  std::optional<std::vector<unsigned char>> read(const std::string& path, std::string& error) const;
  /// Opens that file as `read` does. Throws orvanel::Error when it cannot be opened that way.
  fs::ConfinedFile open(const std::string& path) const;
  /// The path last handed to `read` (the reader hands an image file's bytes on as soon as it has
  /// read them).
  const std::string& lastReadPath() const { return lastReadPath_; }

 private:
  // The pieces of `path` below the folder, or nothing when it does not lie strictly inside.
  std::optional<std::vector<std::string>> piecesBelowFolder(const std::string& path) const;

  std::filesystem::path folder_;
  mutable std::string lastReadPath_;
};

}  // namespace orvanel::import::gltf::detail
