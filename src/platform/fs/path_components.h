#pragma once

#include <filesystem>
#include <string>

namespace orvanel::fs {

/// The last component of `path`, trailing "/" ignored: "/a/b/" gives "b"; "/" gives "/" and an
/// empty path gives "".
std::string lastPathComponent(const std::filesystem::path& path);

/// The text after the last "." of the path's last component, as written; empty when that
/// component holds no ".". "/a/.obj" gives "obj", "/a/b.tar.gz/" gives "gz".
std::string pathExtension(const std::filesystem::path& path);

/// The same text with its ASCII letters lower-cased: the one way a file's kind is read from its
/// name.
std::string lowercasePathExtension(const std::filesystem::path& path);

}  // namespace orvanel::fs
