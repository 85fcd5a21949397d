#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace orvanel {

/// The largest articulation report read, in bytes (inclusive).
inline constexpr std::size_t kArticulationReportByteLimit = 4'194'304;

/// Where a producer leaves the report of `modelPath`: the model's path with its last extension
/// replaced by "articulation.json" (chair.fbx: chair.articulation.json; a name without an
/// extension gets it appended).
std::filesystem::path articulationReportLocation(const std::filesystem::path& modelPath);

/// The whole content of the report at `reportPath`, or nothing when no item is there (a missing
/// folder on the way included). The file is opened without following a link and without
/// blocking, must be a regular file, and is never read past the limit, so a FIFO or device is
/// refused at once and a growing file is cut off. Throws ModelImportError
/// symbolicLinkNotAllowed (the file's name), invalidArticulationReport (not a regular file) or
/// articulationReportTooLarge (more than 4,194,304 bytes), and fs::FileError for other system
/// failures such as a missing permission.
std::optional<std::string> articulationReportDataIfPresent(const std::filesystem::path& reportPath);

}  // namespace orvanel
