#pragma once

#include <filesystem>

namespace orvanel::fs {

/// What a path names, seen without following a final symbolic link.
enum class PathKind { missing, regularFile, directory, symbolicLink, other };

/// lstat-based: a link is reported as a link, never as what it points to. A path whose parent is
/// not a folder counts as missing. Throws FileError (ioFailure) when the system cannot tell
/// (permission denied on a parent, for example).
PathKind pathKind(const std::filesystem::path& path);

/// True when anything, a dangling link included, exists at `path` (lstat). Throws like pathKind.
bool pathExists(const std::filesystem::path& path);

}  // namespace orvanel::fs
