#pragma once

#include "render/model_render_request.h"

namespace orvanel {

/// Runs one render job from start to finish: stages and loads the model, prints its load
/// diagnostics to standard error and writes the one requested result (a PNG file, a pose-series
/// directory, or the part inventory on standard output). Everything it creates for the run is
/// removed before `render` returns or throws.
class ModelImageRenderService {
 public:
  virtual ~ModelImageRenderService() = default;

  /// Performs the job. Returning means success. Throws an `orvanel::Error` (or a standard
  /// exception of the platform's file services) whose description is one complete sentence.
  virtual void render(const ModelRenderRequest& request) = 0;
};

}  // namespace orvanel
