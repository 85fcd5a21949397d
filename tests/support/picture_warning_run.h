#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/executable_run.h"

namespace orvanel::testing {

/// One run of the program on a model, for tests of the warnings a picture comes with.
struct PictureWarningRun {
  ExecutableRun run;
  /// Whether the output (PNG or pose-series folder) exists after the run.
  bool outputWritten = false;
};

/// Runs `executable` on `model`, written as `fileName` into a fresh folder (with TMPDIR inside
/// it), at 128 × 128 with `options` after that (a --width or --height among them wins). In the
/// options "OUT" stands for the output folder, and "POSES" for a pose file of two poses, "first"
/// and "second", that turn the part `posedPart` by 0 and 360 degrees about y; without
/// --output-directory among them, "--output" and a PNG path are added.
PictureWarningRun runForPictureWarnings(const std::filesystem::path& executable,
                                        const std::string& fileName, const std::string& model,
                                        const std::vector<std::string>& options,
                                        const std::string& posedPart);

}  // namespace orvanel::testing
