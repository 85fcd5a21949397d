#pragma once

#include <string_view>
#include <vector>

#include "render/model_render_request.h"
#include "types/model_load_diagnostic.h"

namespace orvanel {

/// Where a render job shows its load diagnostics, one list at a time, as they arise: the import's
/// list before the model is loaded, the loaded scene's list before anything is rendered or
/// written. The process entry writes each list to standard error at once, so that a run killed
/// after a long load has already shown them.
class RenderDiagnosticsSink {
 public:
  virtual ~RenderDiagnosticsSink() = default;

  /// Shows the diagnostics of `diagnostics` in their order; nothing for an empty list. Never
  /// throws: a list that cannot be shown is dropped and the job goes on.
  virtual void write(const std::vector<ModelLoadDiagnostic>& diagnostics) noexcept = 0;
};

/// Where a render job writes what it has for standard output: the part inventory of a
/// `--list-parts` job, in one piece.
class RenderStandardOutput {
 public:
  virtual ~RenderStandardOutput() = default;

  /// Writes all of `bytes`. Throws an `orvanel::Error` whose description is one sentence when
  /// they cannot be written (a closed pipe, a full disk).
  virtual void write(std::string_view bytes) = 0;
};

/// Runs one render job from start to finish: stages and loads the model, hands its load
/// diagnostics to a sink as they arise and makes the one requested result (a PNG file, a
/// pose-series directory, or the part inventory on standard output). Everything it creates for
/// the run is removed before `render` returns or throws, after the result has been written. It
/// writes to standard output or standard error only through the objects it is given.
class ModelImageRenderService {
 public:
  virtual ~ModelImageRenderService() = default;

  /// Performs the job, handing each list of load diagnostics to `diagnostics` when it arises and
  /// the part inventory of a `--list-parts` job to `standardOutput`. Throws an `orvanel::Error`
  /// (or a standard exception of the file services) whose description is one complete sentence;
  /// the diagnostics shown until then stay shown.
  virtual void render(const ModelRenderRequest& request, RenderDiagnosticsSink& diagnostics,
                      RenderStandardOutput& standardOutput) = 0;
};

}  // namespace orvanel
