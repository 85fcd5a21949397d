#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/model_image_render_service.h"

namespace orvanel {

/// How a command line ended: what the process entry still has to print once the render is over
/// (the load diagnostics and the part inventory went out through the render's own objects) and
/// the exit status.
struct CommandLineOutcome {
  int exitStatus = 0;
  /// The version line or the usage text, written in one piece.
  std::string standardOutput;
  /// The failure's one-sentence description; absent on success.
  std::optional<std::string> errorDescription;
};

/// Makes the render service once a request has been built.
using RenderServiceFactory = std::function<std::unique_ptr<ModelImageRenderService>()>;

/// Runs one command line (the process arguments without the program path): "--version" alone
/// gives the version line, "--help" or "-h" anywhere gives the usage text; otherwise the
/// arguments are parsed into a request, a service from `makeService` renders it, showing its
/// load diagnostics through `diagnostics` and writing a part inventory to `standardOutput`, and
/// success ends with status 0. Every error, a failed write of the inventory included, ends with
/// status 1 and its description. Never throws.
CommandLineOutcome runCommandLine(const std::vector<std::string>& arguments,
                                  const RenderServiceFactory& makeService,
                                  RenderDiagnosticsSink& diagnostics,
                                  RenderStandardOutput& standardOutput);

/// "orvanel-render: " + description + an empty line + the usage text + a line feed.
std::string errorPrint(std::string_view description);

}  // namespace orvanel
