#include "import/gltf/gltf_staging_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "import/common/model_import_error.h"
#include "import/gltf/gltf_manifest_preflight.h"
#include "import/gltf/gltf_resource_uri.h"
#include "import/gltf/gltf_scene_loader_error.h"
#include "platform/fs/confined_file.h"
#include "platform/fs/file_error.h"
#include "platform/fs/path_status.h"
#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"

namespace orvanel::import::gltf {
namespace {

using fs::FileError;

ModelLoadDiagnostic warning(std::string code, std::string message, std::string resourcePath) {
  return ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, std::move(code), ModelFormat::gltf,
                             std::move(message), std::move(resourcePath));
}

// stat (following links): whether anything usable exists at `path`.
bool existsFollowingLinks(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// Whether `path` names a regular file, without following a final link.
bool isRegularFile(const std::filesystem::path& path) {
  try {
    return fs::pathKind(path) == fs::PathKind::regularFile;
  } catch (const FileError&) {
    return false;
  }
}

// The model file read and parsed; the manifest must be a JSON object.
std::shared_ptr<ParsedManifest> readManifest(const std::filesystem::path& model) {
  auto manifest = std::make_shared<ParsedManifest>();
  manifest->bytes =
      fs::readLargeRegularFile(model, detail::GltfManifestPreflight::kMaximumModelByteCount);
  const std::span<const std::uint8_t> bytes = manifest->bytes.bytes();
  try {
    manifest->value =
        json::parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        detail::GltfManifestPreflight::kMaximumModelByteCount);
  } catch (const json::JsonError& error) {
    // The parser's sentence alone names neither the file nor its format.
    throw GltfSceneLoaderError::loadFailed(model, error.description());
  }
  if (!manifest->value.is_object()) {
    throw ModelImportError::invalidGltfManifest(model);
  }
  return manifest;
}

// The distinct URIs of the buffers and images, in code-point order (byte order of UTF-8 is
// code-point order). Members that are not arrays of objects contribute nothing.
std::set<std::string> resourceUris(const nlohmann::json& manifest) {
  std::set<std::string> uris;
  for (const char* key : {"buffers", "images"}) {
    const auto member = manifest.find(key);
    if (member == manifest.end() || !member->is_array() ||
        !std::all_of(member->begin(), member->end(),
                     [](const nlohmann::json& element) { return element.is_object(); })) {
      continue;
    }
    for (const nlohmann::json& element : *member) {
      const auto uri = element.find("uri");
      if (uri != element.end() && uri->is_string()) {
        uris.insert(uri->get<std::string>());
      }
    }
  }
  return uris;
}

}  // namespace

GltfStagingPlan planGltfStaging(const std::filesystem::path& model,
                                const std::vector<std::filesystem::path>& searchFolders,
                                std::size_t maximumFolderDepth) {
  GltfStagingPlan plan;
  plan.manifest = readManifest(model);
  for (const std::string& uri : resourceUris(plan.manifest->value)) {
    const GltfResourceUriCheck check = checkGltfResourceUri(uri);
    if (check.kind == GltfResourceUriCheck::Kind::embeddedData) {
      continue;
    }
    if (check.kind == GltfResourceUriCheck::Kind::unsafe) {
      throw ModelImportError::unsafeResourcePath(uri);
    }
    // The checked path has no empty pieces: its folders are its separators.
    if (static_cast<std::size_t>(std::ranges::count(check.relativePath, '/')) >
        maximumFolderDepth) {
      plan.warnings.push_back(warning("resource.too-deep",
                                      "glTF resource '" + uri + "' lies more than " +
                                          std::to_string(maximumFolderDepth) +
                                          " folders deep and was not imported.",
                                      uri));
      continue;
    }
    std::optional<std::filesystem::path> found;
    for (const std::filesystem::path& folder : searchFolders) {
      const std::filesystem::path candidate = folder / check.relativePath;
      if (existsFollowingLinks(candidate) &&
          !fs::pathContainsSymbolicLink(folder, check.relativePath)) {
        found = candidate;
        break;
      }
    }
    if (!found) {
      plan.warnings.push_back(
          warning("resource.missing", "glTF resource '" + uri + "' was not found.", uri));
      continue;
    }
    // A buffer or an image is one file: a URI naming a folder would stage the folder whole.
    if (!isRegularFile(*found)) {
      throw FileError::refusal(FileError::Kind::notRegularFile, *found);
    }
    plan.files.push_back({*found, check.relativePath});
  }
  return plan;
}

}  // namespace orvanel::import::gltf
