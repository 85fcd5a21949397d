// Scratch files for fuzz targets whose readers take a path, not bytes: one folder per fuzz
// process under the temporary folder, made on first use, where each input is written under a
// fixed name before it is read.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvanel::fuzz {

inline const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanel-fuzz-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  return folder;
}

/// Writes `size` bytes to `name` in the scratch folder, replacing what was there; the file's path.
inline std::filesystem::path writeScratchFile(const std::string& name, const void* data,
                                              std::size_t size) {
  const std::filesystem::path path = scratchFolder() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace orvanel::fuzz
