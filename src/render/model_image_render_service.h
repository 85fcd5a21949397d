#pragma once

#include <string>

#include "render/model_render_request.h"

namespace orvanel {

/// The text a render job has for the process's standard streams. The service only collects it;
/// the process entry writes it: the load diagnostics to standard error first (also when the job
/// then fails), then the part inventory to standard output.
struct RenderConsoleText {
  /// One line per load diagnostic, "orvanel-render: <severity> [<code>]: <message>\n", in the
  /// order they arose.
  std::string loadDiagnostics;
  /// The part inventory of a `--list-parts` job, else empty.
  std::string standardOutput;
};

/// Runs one render job from start to finish: stages and loads the model, collects its load
/// diagnostics and makes the one requested result (a PNG file, a pose-series directory, or the
/// part inventory for standard output). Everything it creates for the run is removed before
/// `render` returns or throws. It writes nothing to standard output or standard error itself.
class ModelImageRenderService {
 public:
  virtual ~ModelImageRenderService() = default;

  /// Performs the job, appending what it has to print to `console` as it goes. Returning means
  /// success. Throws an `orvanel::Error` (or a standard exception of the platform's file
  /// services) whose description is one complete sentence; `console` keeps the diagnostics
  /// collected until then.
  virtual void render(const ModelRenderRequest& request, RenderConsoleText& console) = 0;
};

}  // namespace orvanel
