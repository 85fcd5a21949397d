#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/articulation_report_staging.h"

namespace orvanel {

/// The name of the producer report of an FBX or GLB model: the model's file name without its
/// extension followed by ".articulation.json" (Robot.GLB: Robot.articulation.json); nothing for
/// other formats.
std::optional<std::string> articulationReportFileName(const std::filesystem::path& modelPath);

/// The entry of `folder` named exactly `name` (of any kind), or nothing when the folder is not a
/// real folder (a link to one included), the name is hidden, or no such entry exists. Never
/// fails.
std::optional<std::filesystem::path> exactEntry(const std::string& name,
                                                const std::filesystem::path& folder);

/// Copies the report at `source` whole into `importRoot` / `name`, written atomically. The
/// source is opened without following a link and without blocking and read to at most
/// 4,194,304 bytes, so a FIFO or device is refused at once and a growing file is not read past
/// the limit. Throws ModelImportError symbolicLinkNotAllowed (the source's path),
/// invalidArticulationReport (not a regular file) or articulationReportTooLarge, and
/// fs::FileError for other file failures. Answers the written path.
std::filesystem::path copyArticulationReport(const std::filesystem::path& source,
                                             const std::string& name,
                                             const std::filesystem::path& importRoot);

/// The import service's articulation report staging: an explicitly selected report is staged
/// or ends the import; otherwise reports found in the search folders are staged in order when
/// the caller allows discovered reports (each that fails gives a warning and blocks
/// inference), or give one "articulation.report-ambiguous" warning and block inference when it
/// does not. Reading decodes the staged report against the staged model's hash; a refused
/// report gives the fixed "articulation.report-invalid" warning and blocks inference.
class ProducerReportStaging : public import::ArticulationReportStaging {
 public:
  Staged stage(const std::vector<std::filesystem::path>& selection,
               const std::filesystem::path& modelPath, const std::filesystem::path& importRoot,
               const std::vector<std::filesystem::path>& searchFolders,
               bool allowsDiscoveredArticulationReport,
               std::vector<ModelLoadDiagnostic>& diagnostics) const override;

  Read read(const std::filesystem::path& reportPath, const std::string& modelSHA256,
            ModelFormat format, std::vector<ModelLoadDiagnostic>& diagnostics) const override;
};

}  // namespace orvanel
