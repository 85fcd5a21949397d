#pragma once

#include <filesystem>
#include <string>

namespace orvanel::fs {

/// The last component of `path` as a file URL names it: trailing "/" are ignored, so
/// "/a/b/" gives "b"; "/" gives "/" and an empty path gives "".
std::string lastPathComponent(const std::filesystem::path& path);

}  // namespace orvanel::fs
