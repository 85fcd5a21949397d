#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/articulation_report_staging.h"
#include "import/imported_model.h"
#include "import/model_file_sha256.h"
#include "import/staging/resource_stager.h"

namespace orvanel::import {

/// Stages a model file and the resources it needs into a private import root, so that loaders
/// never read a model where the user keeps it. Holds only its settings; one service stages any
/// number of models one after another.
class ModelImportService {
 public:
  struct Settings {
    /// Texture files copied beside a model (lower-case extensions).
    orvanel::import::staging::ExtensionSet textureExtensions;
    /// Files a USD stage may reference.
    orvanel::import::staging::ExtensionSet usdResourceExtensions;
    /// Asset folders copied from the model's folder, in this order.
    std::vector<std::string> knownAssetDirectoryNames;
    /// Stage and read a producer's articulation report beside FBX and GLB models (needs
    /// `articulationReports`); off in the command-line tool.
    bool discoversArticulationReports = false;
  };

  /// The command-line tool's settings.
  static Settings commandLineSettings();

  explicit ModelImportService(Settings settings = commandLineSettings(),
                              std::shared_ptr<const ArticulationReportStaging> reports = nullptr);

  const Settings& settings() const { return settings_; }

  /// Stages the first selected file with a recognised model format, the other selected files
  /// (folders and JSON files excepted) and the model's nearby assets into `importRoot`, which is
  /// created (mode 0700, with missing parents) when missing. Returns the staged model, its asset
  /// directories (the import root, then every folder below it in natural pre-order), its format
  /// and the staging remarks, with a .gltf model's manifest as the staging read and parsed it (for
  /// its reader). Throws ModelImportError (missingModelFile, symbolicLinkNotAllowed,
  /// unsafeResourcePath, invalidGltfManifest), import::gltf::GltfSceneLoaderError (loadFailed for
  /// a .gltf manifest that is not JSON), fs::FileError or json::JsonError.
  ImportedModel importModel(const std::vector<std::filesystem::path>& selection,
                            const std::filesystem::path& importRoot,
                            const std::vector<std::filesystem::path>& additionalAssetDirectories,
                            bool allowsDiscoveredArticulationReport) const;

  /// SHA-256 of a file as 64 lower-case hexadecimal digits (see sha256OfFile).
  static std::string sha256(const std::filesystem::path& file,
                            const RenderCancellation* cancellation = nullptr) {
    return sha256OfFile(file, cancellation);
  }

 private:
  // Copies the model's nearby assets by the staging plan of its format; answers the manifest
  // read and parsed on the way (a .gltf model's), else null.
  std::shared_ptr<const import::ParsedManifest> copyNearbyAssets(
      orvanel::import::staging::ResourceStager& stager, const std::filesystem::path& modelPath,
      ModelFormat format, const std::vector<std::filesystem::path>& additionalAssetDirectories,
      std::vector<ModelLoadDiagnostic>& diagnostics) const;

  // Stages the buffers and images that the .gltf manifest `modelPath` names (see
  // import::gltf::planGltfStaging): every URI is vetted and found before the first copy, a copy
  // failure leaves what was copied before it. Answers the manifest, read and parsed once.
  static std::shared_ptr<const import::ParsedManifest> copyGltfResources(
      orvanel::import::staging::ResourceStager& stager, const std::filesystem::path& modelPath,
      const std::vector<std::filesystem::path>& searchFolders,
      std::vector<ModelLoadDiagnostic>& diagnostics);

  Settings settings_;
  std::shared_ptr<const ArticulationReportStaging> reports_;
};

}  // namespace orvanel::import
