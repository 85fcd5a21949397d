#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/common/parsed_manifest.h"
#include "types/model_load_diagnostic.h"

namespace orvanel::import::gltf {

/// One buffer or image file a glTF manifest names: where it was found and where it is staged.
struct GltfResourceFile {
  std::filesystem::path source;
  /// The standardised relative path of its URI, below the import root.
  std::string stagedPath;
};

/// What staging a .gltf model takes beyond the model itself, read from its manifest.
struct GltfStagingPlan {
  /// The manifest read and parsed, for the model's reader.
  std::shared_ptr<const ParsedManifest> manifest;
  /// The files to copy, one per distinct URI, in code-point order of the URIs.
  std::vector<GltfResourceFile> files;
  /// "resource.too-deep" and "resource.missing" warnings, in the order of the URIs.
  std::vector<ModelLoadDiagnostic> warnings;
};

/// Reads and parses the manifest `model` (the model in its own folder) once and finds the buffers
/// and images it names by URI, each in the first of `searchFolders` that holds it without a link
/// on the way, at its standardised relative path. A URI nested more than `maximumFolderDepth`
/// folders deep is a "resource.too-deep" warning, one found nowhere a "resource.missing" warning.
/// Every URI is vetted before the plan is made, so a refused one leaves nothing to copy. Throws
/// fs::FileError (reading the model; notRegularFile for a URI that names anything but a regular
/// file, such as a folder), GltfSceneLoaderError::loadFailed when the manifest is not JSON,
/// ModelImportError (invalidGltfManifest when it is not an object, unsafeResourcePath).
GltfStagingPlan planGltfStaging(const std::filesystem::path& model,
                                const std::vector<std::filesystem::path>& searchFolders,
                                std::size_t maximumFolderDepth);

}  // namespace orvanel::import::gltf
