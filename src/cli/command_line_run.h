#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/model_image_render_service.h"

namespace orvanel {

/// What the process entry prints and how the process ends: every byte the process writes. The
/// entry writes `loadDiagnostics` to standard error, then `standardOutput`, then
/// `standardError`.
struct CommandLineOutcome {
  int exitStatus = 0;
  /// The version line, the usage text or the part inventory, written in one piece.
  std::string standardOutput;
  /// Empty, or one error print, written in one piece.
  std::string standardError;
  /// The render's load diagnostics, one line each, also when the render then failed.
  std::string loadDiagnostics;
};

/// Makes the render service once a request has been built.
using RenderServiceFactory = std::function<std::unique_ptr<ModelImageRenderService>()>;

/// Runs one command line (the process arguments without the program path): "--version" alone
/// gives the version line, "--help" or "-h" anywhere gives the usage text; otherwise the
/// arguments are parsed into a request, a service from `makeService` renders it, and success
/// ends with status 0. Every error ends with status 1 and its `errorPrint`. Never throws.
CommandLineOutcome runCommandLine(const std::vector<std::string>& arguments,
                                  const RenderServiceFactory& makeService);

/// "orvanel-render: " + description + an empty line + the usage text + a line feed.
std::string errorPrint(std::string_view description);

}  // namespace orvanel
