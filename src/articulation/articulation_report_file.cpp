#include "articulation/articulation_report_file.h"

#include "import/common/model_import_error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"
#include "platform/fs/path_components.h"

namespace orvanel {

std::filesystem::path articulationReportLocation(const std::filesystem::path& modelPath) {
  std::filesystem::path report = modelPath;
  report.replace_extension();
  report += ".articulation.json";
  return report;
}

std::optional<std::string> articulationReportDataIfPresent(
    const std::filesystem::path& reportPath) {
  try {
    return fs::readRegularFile(reportPath, kArticulationReportByteLimit);
  } catch (const fs::FileError& error) {
    switch (error.kind()) {
      case fs::FileError::Kind::missing:
        return std::nullopt;
      case fs::FileError::Kind::symbolicLink:
        throw import::ModelImportError::symbolicLinkNotAllowed(fs::lastPathComponent(reportPath));
      case fs::FileError::Kind::notRegularFile:
        throw import::ModelImportError::invalidArticulationReport(reportPath);
      case fs::FileError::Kind::tooLarge:
        throw import::ModelImportError::articulationReportTooLarge(
            reportPath, static_cast<std::int64_t>(kArticulationReportByteLimit));
      case fs::FileError::Kind::ioFailure:
        break;
    }
    throw;
  }
}

}  // namespace orvanel
