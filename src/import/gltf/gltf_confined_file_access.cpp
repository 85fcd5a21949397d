/*
 * Gives tinygltf a file layer that only reads regular files below one folder and never writes.
 * install points tinygltf's four callbacks at free functions that cast the user data back to this
 * object. exists, read and open all pass through piecesBelowFolder, which rejects paths outside
 * the normalised folder and checks the rest against the resource path rules. They then pass
 * through openBelow, which opens each component without following links. Failures become false or
 * an error message, since the callbacks report only through return values.
 */
#include "import/gltf/gltf_confined_file_access.h"

#include "import/gltf/gltf_resource_uri.h"
#include "import/gltf/tiny_gltf_config.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/confined_file.h"
#include "platform/fs/file_error.h"

namespace orvanel::import::gltf::detail {
namespace {

// user_data is the object install registered, so this cast holds only while that object outlives
// the loader's use.
bool fileExists(const std::string& path, void* access) {
  return static_cast<const GltfConfinedFileAccess*>(access)->exists(path);
}

// Returns the path unchanged, so no home-folder or variable expansion can redirect a read.
std::string expandFilePath(const std::string& path, void*) {
  return path;
}

bool readWholeFile(std::vector<unsigned char>* out, std::string* error, const std::string& path,
                   void* access) {
  std::string message;
  auto bytes = static_cast<const GltfConfinedFileAccess*>(access)->read(path, message);
  if (!bytes) {
    // Appends rather than replaces, keeping whatever tinygltf already put in the message.
    if (error != nullptr) {
      *error += message;
    }
    return false;
  }
  *out = std::move(*bytes);
  return true;
}

bool writeWholeFile(std::string* error, const std::string&, const std::vector<unsigned char>&,
                    void*) {
  if (error != nullptr) {
    *error += "Writing files is not allowed while loading a model.";
  }
  return false;
}

// Opens the regular file at `pieces` below `folder`, each step without following a link.
// Throws fs::FileError.
fs::ConfinedFile openBelow(const std::filesystem::path& folder,
                           const std::vector<std::string>& pieces) {
  std::filesystem::path relative;
  for (const std::string& piece : pieces) {
    relative /= piece;
  }
  return fs::openConfinedRegularFileOrThrow(folder, relative);
}

}  // namespace

// Made absolute and lexically normal so that piecesBelowFolder can compare plain string prefixes:
// "models/./car" under working folder "/w" becomes "/w/models/car".
GltfConfinedFileAccess::GltfConfinedFileAccess(std::filesystem::path folder)
    : folder_(std::filesystem::absolute(folder).lexically_normal()) {}

void GltfConfinedFileAccess::install(tinygltf::TinyGLTF& loader) const {
  tinygltf::FsCallbacks callbacks{};
  callbacks.FileExists = &fileExists;
  callbacks.ExpandFilePath = &expandFilePath;
  callbacks.ReadWholeFile = &readWholeFile;
  callbacks.WriteWholeFile = &writeWholeFile;
  callbacks.user_data = const_cast<GltfConfinedFileAccess*>(this);
  loader.SetFsCallbacks(callbacks);
}

std::optional<std::vector<std::string>> GltfConfinedFileAccess::piecesBelowFolder(
    const std::string& path) const {
  std::string prefix = folder_.string();
  // The trailing slash keeps siblings out: for folder "/m/car", "/m/carpet/a.bin" does not start
  // with "/m/car/" and is rejected.
  if (prefix.empty() || prefix.back() != '/') {
    prefix.push_back('/');
  }
  if (!path.starts_with(prefix)) {
    return std::nullopt;
  }
  // The reader hands over the folder joined with a vetted URI's decoded path: the same rules
  // apply to it, without decoding again.
  fs::RelativePathRules decoded = kGltfResourcePathRules;
  decoded.uriReference = false;
  fs::RelativeResourcePath below =
      fs::parseRelativeResourcePath(std::string_view(path).substr(prefix.size()), decoded);
  if (!below.followable()) {
    return std::nullopt;
  }
  return std::move(below.pieces);
}

bool GltfConfinedFileAccess::exists(const std::string& path) const {
  const auto pieces = piecesBelowFolder(path);
  if (!pieces) {
    return false;
  }
  // Existence is tested by opening the file exactly as read will, so a link or non-regular file
  // reads as absent.
  try {
    openBelow(folder_, *pieces);
    return true;
  } catch (const Error&) {
    return false;
  }
}

fs::ConfinedFile GltfConfinedFileAccess::open(const std::string& path) const {
  const auto pieces = piecesBelowFolder(path);
  if (!pieces) {
    throw Error(path + " lies outside the model's folder.");
  }
  return openBelow(folder_, *pieces);
}

std::optional<std::vector<unsigned char>> GltfConfinedFileAccess::read(const std::string& path,
                                                                       std::string& error) const {
  // Recorded before any check, so a rejected or failed read still becomes the last read path.
  lastReadPath_ = path;
  const auto pieces = piecesBelowFolder(path);
  if (!pieces) {
    error = path + " lies outside the model's folder.";
    return std::nullopt;
  }
  try {
    const fs::ConfinedFile file = openBelow(folder_, *pieces);
    const std::string bytes = fs::readAtMost(file.fd(), kMaximumFileByteCount, path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
  } catch (const Error& failure) {
    error = failure.description();
    return std::nullopt;
  }
}

}  // namespace orvanel::import::gltf::detail
