#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/staging_record.h"
#include "types/model_format.h"
#include "types/model_load_diagnostic.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel::import {

struct ParsedManifest;

/// The result of staging one model into the import directory; a plain value passed by copy.
struct ImportedModel {
  /// The staged copy of the model file: the import root joined with the model file's name.
  std::filesystem::path modelPath;
  /// The import root first, then every folder below it.
  std::vector<std::filesystem::path> assetDirectories;
  /// The format recognised from the model file's extension.
  ModelFormat format = ModelFormat::fbx;
  /// The folder the model was staged into.
  std::filesystem::path importRoot;
  /// Where each staged file was copied from (the model's folder, a known asset folder or one of
  /// the user's asset directories); loaders resolve paths that climb out of a file's folder
  /// against the file's source. Never null after a staging.
  std::shared_ptr<const fs::StagingRecord> staging;
  /// The remarks of the staging, in the order they arose.
  std::vector<ModelLoadDiagnostic> diagnostics;
  /// The staged articulation report, when one was staged.
  std::optional<std::filesystem::path> articulationReportPath;
  /// 64 lower-case hexadecimal digits of the staged model; present exactly when a report was
  /// staged.
  std::optional<std::string> modelSHA256;
  /// The hinge read from the staged report, when the report was valid for this model.
  std::optional<RigidArticulationDescriptor> rigidArticulationDescriptor;
  /// True when a report was found but not used, so the hinge must not be guessed from names.
  bool blocksRigidArticulationInference = false;
  /// The model's manifest as the staging read and parsed it (a .gltf model), for its reader.
  std::shared_ptr<const import::ParsedManifest> manifest;
};

}  // namespace orvanel::import
