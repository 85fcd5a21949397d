#include "articulation/producer_report_staging.h"

#include "articulation/articulation_report_file.h"
#include "articulation/rigid_articulation_report_adapter.h"
#include "import/common/model_import_error.h"
#include "platform/fs/atomic_file_writer.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"
#include "platform/fs/path_components.h"
#include "platform/fs/path_status.h"
#include "types/model_format.h"

namespace orvanel {
namespace {

ModelLoadDiagnostic reportWarning(ModelFormat format, std::string code, std::string message,
                                  const std::filesystem::path& report) {
  return ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, std::move(code), format,
                             std::move(message), fs::lastPathComponent(report));
}

}  // namespace

std::optional<std::string> articulationReportFileName(const std::filesystem::path& modelPath) {
  const std::optional<ModelFormat> format = modelFormatForFile(modelPath);
  if (format != ModelFormat::fbx && format != ModelFormat::glb) {
    return std::nullopt;
  }
  return modelPath.stem().string() + ".articulation.json";
}

std::optional<std::filesystem::path> exactEntry(const std::string& name,
                                                const std::filesystem::path& folder) {
  try {
    if (name.empty() || name.front() == '.' || fs::pathKind(folder) != fs::PathKind::directory) {
      return std::nullopt;
    }
    const std::filesystem::path entry = folder / name;
    if (fs::pathKind(entry) == fs::PathKind::missing) {
      return std::nullopt;
    }
    return entry;
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::filesystem::path copyArticulationReport(const std::filesystem::path& source,
                                             const std::string& name,
                                             const std::filesystem::path& importRoot) {
  std::string bytes;
  try {
    bytes = fs::readRegularFile(source, kArticulationReportByteLimit);
  } catch (const fs::FileError& error) {
    switch (error.kind()) {
      case fs::FileError::Kind::symbolicLink:
        throw import::ModelImportError::symbolicLinkNotAllowed(source.string());
      case fs::FileError::Kind::notRegularFile:
        throw import::ModelImportError::invalidArticulationReport(source);
      case fs::FileError::Kind::tooLarge:
        throw import::ModelImportError::articulationReportTooLarge(
            source, static_cast<std::int64_t>(kArticulationReportByteLimit));
      default:
        throw;
    }
  }
  const std::filesystem::path target = importRoot / name;
  fs::writeFileAtomically(target, bytes);
  return target;
}

orvanel::import::ArticulationReportStaging::Staged ProducerReportStaging::stage(
    const std::vector<std::filesystem::path>& selection, const std::filesystem::path& modelPath,
    const std::filesystem::path& importRoot,
    const std::vector<std::filesystem::path>& searchFolders,
    bool allowsDiscoveredArticulationReport, std::vector<ModelLoadDiagnostic>& diagnostics) const {
  const std::optional<std::string> name = articulationReportFileName(modelPath);
  if (!name) {
    return {};
  }
  const ModelFormat format = *modelFormatForFile(modelPath);
  const std::filesystem::path model = modelPath.lexically_normal();
  for (const std::filesystem::path& selected : selection) {
    if (selected.lexically_normal() != model && selected.filename() == *name) {
      return {copyArticulationReport(selected, *name, importRoot), false};
    }
  }
  std::vector<std::filesystem::path> candidates;
  for (const std::filesystem::path& folder : searchFolders) {
    if (std::optional<std::filesystem::path> entry = exactEntry(*name, folder)) {
      candidates.push_back(std::move(*entry));
    }
  }
  if (candidates.empty()) {
    return {};
  }
  if (!allowsDiscoveredArticulationReport) {
    diagnostics.push_back(reportWarning(
        format, "articulation.report-ambiguous",
        "The articulation report was ignored because multiple selected models have the same base "
        "name.",
        candidates.front()));
    return {std::nullopt, true};
  }
  for (const std::filesystem::path& candidate : candidates) {
    try {
      return {copyArticulationReport(candidate, *name, importRoot), false};
    } catch (const Error& error) {
      diagnostics.push_back(
          reportWarning(format, "articulation.report-invalid", error.description(), candidate));
    }
  }
  return {std::nullopt, true};
}

orvanel::import::ArticulationReportStaging::Read ProducerReportStaging::read(
    const std::filesystem::path& reportPath, const std::string& modelSHA256, ModelFormat format,
    std::vector<ModelLoadDiagnostic>& diagnostics) const {
  try {
    const std::optional<std::string> bytes = articulationReportDataIfPresent(reportPath);
    if (bytes) {
      return {decodeRigidArticulationReport(*bytes, modelSHA256), false};
    }
  } catch (const Error&) {
  }
  diagnostics.push_back(reportWarning(format, "articulation.report-invalid",
                                      "The articulation report is invalid or does not match the "
                                      "model.",
                                      reportPath));
  return {std::nullopt, true};
}

}  // namespace orvanel
