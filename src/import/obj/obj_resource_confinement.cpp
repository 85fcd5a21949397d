// Path confinement of ObjMaterialLibrary: OBJ and MTL resource paths are relative
// references that must stay inside the allowed roots and never pass through a symbolic link.
#include <sys/stat.h>

#include <algorithm>

#include "import/common/uri_reference.h"
#include "import/obj/obj_material_library.h"
#include "import/obj/obj_material_library_error.h"
#include "platform/fs/confined_file.h"
#include "platform/text/whitespace.h"

namespace orvanel {
namespace {

using MaterialError = ObjMaterialLibraryError;
using Kind = ObjMaterialLibraryError::Kind;

// Absolute, without empty or "." components, ".." applied lexically, no trailing "/".
std::filesystem::path standardised(const std::filesystem::path& filePath) {
  std::filesystem::path normal = std::filesystem::absolute(filePath).lexically_normal();
  std::string text = normal.string();
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

// The standardised form with the symbolic links along it resolved, as far as the path exists.
std::filesystem::path linkResolved(const std::filesystem::path& filePath) {
  std::error_code error;
  const std::filesystem::path resolved =
      std::filesystem::weakly_canonical(standardised(filePath), error);
  return error ? standardised(filePath) : standardised(resolved);
}

bool lstatIs(const std::filesystem::path& path, bool (*test)(mode_t)) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && test(status.st_mode);
}

bool isLink(mode_t mode) {
  return S_ISLNK(mode);
}

// The path of `filePath` below `root` when `filePath` lies strictly inside it.
std::optional<std::string> relativeInside(const std::filesystem::path& filePath,
                                          const std::filesystem::path& root) {
  const std::string path = standardised(filePath).string();
  std::string prefix = standardised(root).string();
  if (prefix != "/") {
    prefix.push_back('/');
  }
  if (!path.starts_with(prefix) || path.size() == prefix.size()) {
    return std::nullopt;
  }
  return path.substr(prefix.size());
}

}  // namespace

std::string ObjMaterialLibrary::normalizedRelativePath(const std::string& path) {
  // Files written on Windows separate folders with a backslash (".\\wall.jpg"); it is read as
  // "/", as the FBX and USD texture lookups do, and the path is confined like any other.
  std::string slashed(text::trimmed(path));
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string_view trimmed = slashed;
  if (trimmed.empty() || trimmed.find('\0') != std::string_view::npos || trimmed.starts_with('/') ||
      trimmed.starts_with('~')) {
    throw MaterialError(Kind::unsafeResourcePath, path);
  }
  const std::optional<UriReference> reference = parseUriReference(trimmed);
  if (!reference || reference->hasScheme || reference->hasAuthority || reference->hasQuery ||
      reference->hasFragment) {
    throw MaterialError(Kind::unsafeResourcePath, path);
  }
  const std::optional<std::string> decoded = percentDecoded(reference->path);
  if (!decoded || decoded->empty() || decoded->starts_with('/') ||
      decoded->find('\0') != std::string::npos) {
    throw MaterialError(Kind::unsafeResourcePath, path);
  }
  std::string result;
  std::size_t start = 0;
  while (start <= decoded->size()) {
    std::size_t end = decoded->find('/', start);
    if (end == std::string::npos) {
      end = decoded->size();
    }
    const std::string_view piece = std::string_view(*decoded).substr(start, end - start);
    if (!piece.empty() && piece != ".") {
      if (!result.empty()) {
        result.push_back('/');
      }
      result.append(piece);
    }
    start = end + 1;
  }
  if (result.empty() || result == ".") {
    throw MaterialError(Kind::unsafeResourcePath, path);
  }
  return result;
}

std::vector<std::filesystem::path> ObjMaterialLibrary::canonicalRoots(
    const std::vector<std::filesystem::path>& folders) {
  std::vector<std::filesystem::path> roots;
  for (const std::filesystem::path& filePath : folders) {
    const std::filesystem::path resolved = linkResolved(filePath);
    struct stat status {};
    if (::stat(resolved.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      continue;
    }
    if (std::find(roots.begin(), roots.end(), resolved) == roots.end()) {
      roots.push_back(resolved);
    }
  }
  return roots;
}

bool ObjMaterialLibrary::contains(const std::filesystem::path& filePath,
                                  const std::filesystem::path& root) {
  return standardised(filePath) == standardised(root) || relativeInside(filePath, root).has_value();
}

bool ObjMaterialLibrary::pathContainsSymbolicLink(const std::filesystem::path& filePath,
                                                  const std::filesystem::path& root) {
  const std::optional<std::string> relative = relativeInside(filePath, root);
  if (!relative) {
    return false;
  }
  std::filesystem::path reached = standardised(root);
  for (const auto& piece : std::filesystem::path(*relative)) {
    if (piece.empty()) {
      continue;
    }
    reached /= piece;
    if (lstatIs(reached, isLink)) {
      return true;
    }
  }
  return false;
}

std::optional<std::filesystem::path> ObjMaterialLibrary::resolveResource(
    const std::string& path, const std::vector<std::filesystem::path>& bases,
    const std::vector<std::filesystem::path>& allowedRoots) {
  const std::string relative = normalizedRelativePath(path);
  if (bases.empty()) {
    throw MaterialError(Kind::resourceEscapesAllowedRoots, path);
  }
  const auto insideSomeRoot = [&](const std::filesystem::path& filePath) {
    return std::any_of(allowedRoots.begin(), allowedRoots.end(),
                       [&](const std::filesystem::path& root) { return contains(filePath, root); });
  };

  bool someCandidateInside = false;
  std::vector<std::filesystem::path> matches;
  for (const std::filesystem::path& base : bases) {
    const std::filesystem::path candidate = standardised(base / relative);
    const auto root = std::find_if(allowedRoots.begin(), allowedRoots.end(),
                                   [&](const auto& r) { return contains(candidate, r); });
    if (root == allowedRoots.end()) {
      continue;
    }
    someCandidateInside = true;
    if (pathContainsSymbolicLink(candidate, *root)) {
      throw MaterialError(Kind::symbolicLinkNotAllowed, path);
    }
    const std::filesystem::path resolved = linkResolved(candidate);
    if (!insideSomeRoot(resolved)) {
      throw MaterialError(Kind::resourceEscapesAllowedRoots, path);
    }
    // Opened below its root the way every resource is opened: no link on the way, a regular
    // file at the end.
    const std::optional<std::string> inside = relativeInside(resolved, *root);
    if (!inside || !fs::openConfinedRegularFile(standardised(*root), *inside)) {
      continue;
    }
    if (std::find(matches.begin(), matches.end(), resolved) == matches.end()) {
      matches.push_back(resolved);
    }
  }
  if (!someCandidateInside) {
    throw MaterialError(Kind::resourceEscapesAllowedRoots, path);
  }

  // A staged folder and the folder it was copied from count as one root: the import stages an
  // asset directory D as <model folder>/<last component of D>, and the loader then searches both.
  // A match in D whose staged twin also matched is the same resource, not a second one.
  if (matches.size() > 1 && !allowedRoots.empty()) {
    const std::filesystem::path& stagingFolder = allowedRoots.front();
    std::vector<std::filesystem::path> distinct;
    for (const std::filesystem::path& match : matches) {
      const bool hasStagedTwin =
          std::any_of(allowedRoots.begin(), allowedRoots.end(), [&](const auto& root) {
            const std::optional<std::string> inside = relativeInside(match, root);
            if (!inside || contains(root, stagingFolder)) {
              return false;
            }
            const std::filesystem::path twin =
                standardised(stagingFolder / root.filename() / *inside);
            return std::find(matches.begin(), matches.end(), twin) != matches.end();
          });
      if (!hasStagedTwin) {
        distinct.push_back(match);
      }
    }
    matches = std::move(distinct);
  }
  if (matches.size() > 1) {
    throw MaterialError(Kind::ambiguousResourcePath, path);
  }
  if (matches.empty()) {
    return std::nullopt;
  }
  return matches.front();
}

fs::ConfinedFile ObjMaterialLibrary::openResource(
    const std::filesystem::path& filePath, const std::vector<std::filesystem::path>& allowedRoots) {
  for (const std::filesystem::path& root : allowedRoots) {
    if (const std::optional<std::string> inside = relativeInside(filePath, root)) {
      return fs::openConfinedRegularFileOrThrow(standardised(root), *inside);
    }
  }
  throw MaterialError(Kind::resourceEscapesAllowedRoots, filePath.filename().string());
}

}  // namespace orvanel
