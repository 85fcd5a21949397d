#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "types/model_load_diagnostic.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel::import {

/// The import service's hook for a producer's articulation report beside an FBX or GLB model.
/// The import calls it only when its `discoversArticulationReports` setting is on; the
/// command-line tool leaves the setting off and installs no stager.
class ArticulationReportStaging {
 public:
  virtual ~ArticulationReportStaging() = default;

  /// What staging found: the staged report, if any, and whether inference must stay off.
  struct Staged {
    std::optional<std::filesystem::path> reportPath;
    bool blocksInference = false;
  };
  /// Looks for the report of `modelPath` in the selection and the search folders and stages it
  /// into `importRoot`; appends its remarks to `diagnostics`. May throw (an explicitly selected
  /// report that cannot be staged ends the import).
  virtual Staged stage(const std::vector<std::filesystem::path>& selection,
                       const std::filesystem::path& modelPath,
                       const std::filesystem::path& importRoot,
                       const std::vector<std::filesystem::path>& searchFolders,
                       bool allowsDiscoveredArticulationReport,
                       std::vector<ModelLoadDiagnostic>& diagnostics) const = 0;

  /// What reading the staged report gave.
  struct Read {
    std::optional<RigidArticulationDescriptor> descriptor;
    bool blocksInference = false;
  };
  /// Reads the staged report against the staged model's hash; appends its remarks, which
  /// carry the model's `format`.
  virtual Read read(const std::filesystem::path& reportPath, const std::string& modelSHA256,
                    ModelFormat format, std::vector<ModelLoadDiagnostic>& diagnostics) const = 0;
};

}  // namespace orvanel::import
