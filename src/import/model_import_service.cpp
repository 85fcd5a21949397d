#include "import/model_import_service.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "import/common/model_import_error.h"
#include "import/common/parsed_manifest.h"
#include "import/gltf/gltf_staging_plan.h"
#include "import/model_readers.h"
#include "platform/fs/file_error.h"
#include "platform/fs/path_components.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import {
namespace {

using import::staging::ExtensionSet;
using import::staging::ResourceStager;

// The last component of `filePath` as a name inside the import root. It comes from outside input,
// so it must be one ordinary path component: "", "." and ".." (after normalising the path) are
// refused.
std::string stagedName(const std::filesystem::path& filePath) {
  std::string normal = filePath.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') {
    normal.pop_back();
  }
  const std::string name = std::filesystem::path(normal).filename().string();
  if (name.empty() || name == "." || name == ".." || name == "/") {
    throw ModelImportError::unsafeResourcePath(filePath.string());
  }
  return name;
}

// Creates `folder` and its missing parents with mode 0700; an existing folder is accepted.
void createFolderWithParents(const std::filesystem::path& folder) {
  std::filesystem::path reached;
  for (const auto& piece : folder) {
    reached /= piece;
    if (piece.empty() || piece == "/" || piece == ".") {
      continue;
    }
    if (::mkdir(reached.c_str(), 0700) != 0 && errno != EEXIST) {
      throw fs::FileError::systemFailure("create", reached, errno);
    }
  }
}

void appendResourceCopyDiagnostic(const std::filesystem::path& source, ModelFormat format,
                                  std::vector<ModelLoadDiagnostic>& diagnostics) {
  diagnostics.push_back({ModelDiagnosticSeverity::warning, "resource.copy-failed", format,
                         "A resource file could not be imported.", source.string()});
}

}  // namespace

ModelImportService::Settings ModelImportService::commandLineSettings() {
  return Settings{
      {"png", "jpg", "jpeg", "tif", "tiff", "tga", "bmp", "heic", "exr"},
      {"usd", "usda", "usdc", "usdz", "mdl", "mtlx"},
      {"textures", "Textures", "materials", "Materials"},
      false,
  };
}

ModelImportService::ModelImportService(Settings settings,
                                       std::shared_ptr<const ArticulationReportStaging> reports)
    : settings_(std::move(settings)), reports_(std::move(reports)) {}

ImportedModel ModelImportService::importModel(
    const std::vector<std::filesystem::path>& selection, const std::filesystem::path& importRoot,
    const std::vector<std::filesystem::path>& additionalAssetDirectories,
    bool allowsDiscoveredArticulationReport) const {
  // The model is the first selected file with a recognised format.
  const auto chosen = std::find_if(selection.begin(), selection.end(), [](const auto& filePath) {
    return modelFormatForFile(filePath).has_value();
  });
  if (chosen == selection.end()) {
    throw ModelImportError::missingModelFile();
  }
  const std::filesystem::path modelPath = *chosen;
  const ModelFormat format = *modelFormatForFile(modelPath);

  // The import root.
  createFolderWithParents(importRoot);
  ResourceStager stager(importRoot, format);

  // The selection itself, folders and JSON files excepted.
  std::vector<ModelLoadDiagnostic> diagnostics;
  for (const std::filesystem::path& filePath : selection) {
    if (filePath.string().ends_with('/') || fs::lowercasePathExtension(filePath) == "json") {
      continue;
    }
    stager.copyItemIfNeeded(filePath, stagedName(filePath), diagnostics);
  }

  // Nearby assets, by the staging plan of the model's format. A resource staged at the model's own
  // name (a file of that name at the top of an asset directory) must not stand in for the model:
  // the model is staged again.
  std::shared_ptr<const import::ParsedManifest> manifest =
      copyNearbyAssets(stager, modelPath, format, additionalAssetDirectories, diagnostics);
  if (stager.record().sourceOf(stagedName(modelPath)) != fs::StagingRecord::sourceForm(modelPath)) {
    stager.copyItemIfNeeded(modelPath, stagedName(modelPath), diagnostics);
  }

  // The articulation report, only with discovery on and for the formats whose plan has one.
  std::vector<std::filesystem::path> searchFolders{modelPath.parent_path()};
  searchFolders.insert(searchFolders.end(), additionalAssetDirectories.begin(),
                       additionalAssetDirectories.end());
  ArticulationReportStaging::Staged report;
  const bool reportsApply = settings_.discoversArticulationReports && reports_ != nullptr &&
                            readFormat(format).staging.articulationReport;
  if (reportsApply) {
    report = reports_->stage(selection, modelPath, importRoot, searchFolders,
                             allowsDiscoveredArticulationReport, diagnostics);
  }

  // The staged model and the asset directories.
  ImportedModel imported;
  imported.modelPath = importRoot / stagedName(modelPath);
  imported.assetDirectories.push_back(importRoot);
  stager.collectAssetDirectories(imported.assetDirectories);
  imported.format = format;
  imported.importRoot = importRoot;
  imported.staging = std::make_shared<const fs::StagingRecord>(stager.record());
  imported.blocksRigidArticulationInference = report.blocksInference;
  imported.manifest = std::move(manifest);

  // With a staged report: the model's hash and the report's descriptor.
  if (report.reportPath) {
    imported.articulationReportPath = report.reportPath;
    imported.modelSHA256 = sha256(imported.modelPath);
    const ArticulationReportStaging::Read read =
        reports_->read(*report.reportPath, *imported.modelSHA256, format, diagnostics);
    imported.rigidArticulationDescriptor = read.descriptor;
    imported.blocksRigidArticulationInference = read.blocksInference;
  }
  imported.diagnostics = std::move(diagnostics);
  return imported;
}

std::shared_ptr<const import::ParsedManifest> ModelImportService::copyGltfResources(
    ResourceStager& stager, const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& searchFolders,
    std::vector<ModelLoadDiagnostic>& diagnostics) {
  orvanel::import::gltf::GltfStagingPlan plan = orvanel::import::gltf::planGltfStaging(
      modelPath, searchFolders, ResourceStager::kMaximumFolderDepth);
  diagnostics.insert(diagnostics.end(), std::make_move_iterator(plan.warnings.begin()),
                     std::make_move_iterator(plan.warnings.end()));
  for (const import::gltf::GltfResourceFile& file : plan.files) {
    stager.copyItemIfNeeded(file.source, file.stagedPath, diagnostics);
  }
  return std::move(plan.manifest);
}

std::shared_ptr<const import::ParsedManifest> ModelImportService::copyNearbyAssets(
    ResourceStager& stager, const std::filesystem::path& modelPath, ModelFormat format,
    const std::vector<std::filesystem::path>& additionalAssetDirectories,
    std::vector<ModelLoadDiagnostic>& diagnostics) const {
  const std::filesystem::path modelFolder = modelPath.parent_path();
  std::vector<std::filesystem::path> searchFolders{modelFolder};
  searchFolders.insert(searchFolders.end(), additionalAssetDirectories.begin(),
                       additionalAssetDirectories.end());
  const StagingPlan& plan = readFormat(format).staging;
  ExtensionSet assetExtensions = settings_.textureExtensions;
  for (const std::string_view extension : plan.extraExtensions) {
    assetExtensions.emplace(extension);
  }

  switch (plan.copy) {
    case StagingPlan::Copy::gltfManifest:
      return copyGltfResources(stager, modelPath, searchFolders, diagnostics);
    case StagingPlan::Copy::resourceTree: {
      ExtensionSet treeExtensions = settings_.usdResourceExtensions;
      treeExtensions.insert(assetExtensions.begin(), assetExtensions.end());
      for (const std::filesystem::path& folder : searchFolders) {
        stager.copyResourceTree(folder, treeExtensions, diagnostics);
      }
      return nullptr;
    }
    case StagingPlan::Copy::assetFolders:
      break;
  }

  stager.copyTopLevelAssets(modelFolder, assetExtensions, std::nullopt, diagnostics);
  for (const std::string& name : settings_.knownAssetDirectoryNames) {
    const std::filesystem::path folder = modelFolder / name;
    try {
      stager.copyAssetDirectoryIfPresent(folder, name, assetExtensions, false, diagnostics);
    } catch (const ModelImportError&) {
      // A known asset folder that is a link is passed over without a remark.
    } catch (const fs::FileError& error) {
      if (error.errorCode() != ENOTDIR) {  // a file of that name is no asset folder
        appendResourceCopyDiagnostic(folder, format, diagnostics);
      }
    }
  }
  for (const std::filesystem::path& directory : additionalAssetDirectories) {
    stager.copyAssetDirectoryIfPresent(directory, stagedName(directory), assetExtensions, true,
                                       diagnostics);
  }
  if (!plan.companionFolderSuffix.empty()) {
    const std::string textureFolder =
        modelPath.stem().string() + std::string(plan.companionFolderSuffix);
    const std::filesystem::path source = modelFolder / textureFolder;
    try {
      stager.copyAssetDirectoryIfPresent(source, textureFolder, assetExtensions, false,
                                         diagnostics);
    } catch (const RenderCancelledError&) {
      throw;
    } catch (const Error&) {
      // A texture folder that cannot be copied is left out with a warning; the import goes on.
      appendResourceCopyDiagnostic(source, format, diagnostics);
    }
  }
  return nullptr;
}

}  // namespace orvanel::import
