#include "import/obj/obj_resource_confinement.h"

#include <sys/stat.h>

#include <algorithm>

#include "import/obj/obj_material_library_error.h"
#include "platform/fs/confined_file.h"
#include "platform/fs/relative_resource_path.h"
#include "platform/text/whitespace.h"

namespace orvanel::import::obj {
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

// The path of `filePath` below `root` when `filePath` lies strictly inside it.
std::optional<std::string> relativeInside(const std::filesystem::path& filePath,
                                          const std::filesystem::path& root) {
  const auto inside = fs::pathInsideRoot(standardised(root), standardised(filePath));
  return inside ? std::optional(inside->string()) : std::nullopt;
}

}  // namespace

std::string normalizedRelativePath(const std::string& path) {
  // An MTL path is a relative URI reference. Files written on Windows separate folders with a
  // backslash (".\\wall.jpg"): it is read as "/", as the FBX and USD texture lookups do. ".."
  // stays: the path is confined to the allowed roots once it is joined with its base. A "~"
  // written at the start is refused; "%7E" and "%3A" decode to ordinary characters.
  const fs::RelativeResourcePath parsed = fs::parseRelativeResourcePath(
      text::trimmed(path), {.uriReference = true,
                            .parentStepsKept = true,
                            .tildeAndColon = fs::TildeAndColon::writtenTildeRefused});
  if (!parsed.followable()) {
    throw MaterialError(Kind::unsafeResourcePath, path);
  }
  return parsed.text();
}

std::vector<std::filesystem::path> canonicalRoots(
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

bool contains(const std::filesystem::path& filePath, const std::filesystem::path& root) {
  return standardised(filePath) == standardised(root) || relativeInside(filePath, root).has_value();
}

bool pathContainsSymbolicLink(const std::filesystem::path& filePath,
                              const std::filesystem::path& root) {
  const std::optional<std::string> relative = relativeInside(filePath, root);
  return relative && fs::pathContainsSymbolicLink(standardised(root), *relative);
}

std::optional<std::filesystem::path> resolveResource(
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

fs::ConfinedFile detail::openResource(const std::filesystem::path& filePath,
                                      const std::vector<std::filesystem::path>& allowedRoots) {
  for (const std::filesystem::path& root : allowedRoots) {
    if (const std::optional<std::string> inside = relativeInside(filePath, root)) {
      return fs::openConfinedRegularFileOrThrow(standardised(root), *inside);
    }
  }
  throw MaterialError(Kind::resourceEscapesAllowedRoots, filePath.filename().string());
}

}  // namespace orvanel::import::obj
