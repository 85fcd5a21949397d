#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/confined_file.h"

// OBJ and MTL resource paths are relative references that must stay inside the allowed roots
// (the OBJ file's folder and the asset directories) and never pass through a symbolic link. A
// name found below two roots is ambiguous and refused, unlike the lookups of the other readers,
// which take the first file found.
namespace orvanel::import::obj {

/// The path as written, trimmed, vetted and standardised as a relative path ("..", which
/// `resolveResource` confines, stays). Throws unsafeResourcePath with `path`.
std::string normalizedRelativePath(const std::string& path);

/// Link-resolved, existing folders only, duplicates dropped, order kept.
std::vector<std::filesystem::path> canonicalRoots(
    const std::vector<std::filesystem::path>& folders);

/// True when `filePath` lies inside `root` (both standardised).
bool contains(const std::filesystem::path& filePath, const std::filesystem::path& root);

/// True when a step of `filePath` below `root` is a symbolic link.
bool pathContainsSymbolicLink(const std::filesystem::path& filePath,
                              const std::filesystem::path& root);

/// Finds the one regular file that `path` names in the base folders, inside the allowed roots.
/// Nothing when it exists in none. Throws unsafeResourcePath, resourceEscapesAllowedRoots,
/// symbolicLinkNotAllowed or ambiguousResourcePath carrying `path`.
std::optional<std::filesystem::path> resolveResource(
    const std::string& path, const std::vector<std::filesystem::path>& bases,
    const std::vector<std::filesystem::path>& allowedRoots);

namespace detail {

/// Opens a file that `resolveResource` found, below the first allowed root that contains it,
/// one component at a time without following links, so that a link put in its way since it
/// was found is refused. Throws fs::FileError when it cannot be opened that way, and
/// resourceEscapesAllowedRoots (with the file name) when no allowed root contains it.
fs::ConfinedFile openResource(const std::filesystem::path& filePath,
                              const std::vector<std::filesystem::path>& allowedRoots);

}  // namespace detail
}  // namespace orvanel::import::obj
