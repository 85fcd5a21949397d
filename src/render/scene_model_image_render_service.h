#pragma once

#include <string>
#include <vector>

#include "import/model_import_service.h"
#include "platform/gpu/offscreen_renderer.h"
#include "render/model_image_render_service.h"
#include "render/render_background.h"
#include "types/model_load_diagnostic.h"

namespace orvanel::sg {
class Scene;
}

namespace orvanel {

class SceneController;

/// Runs one render request: a private import folder, the model staged into it, the import's
/// diagnostics shown, the model loaded into a new scene controller, the controller's diagnostics
/// shown, its SHA-256, then the part inventory on standard output, an explicit-pose render, a
/// contact sheet or a single view. The import folder is removed on every exit, after the output
/// has been written.
class SceneModelImageRenderService : public ModelImageRenderService {
 public:
  explicit SceneModelImageRenderService(import::ModelImportService importService,
                                        gpu::RendererOptions rendererOptions = {})
      : importService_(std::move(importService)), rendererOptions_(rendererOptions) {}

  void render(const ModelRenderRequest& request, RenderDiagnosticsSink& diagnostics,
              RenderStandardOutput& standardOutput) override;

  /// Sets the scene's background: nothing behind a transparent background, else the colour.
  static void applyBackground(const RenderBackground& background, sg::Scene& scene);

  /// Merges the request's camera position, target and field of view into the controller's
  /// camera, re-aimed at the target with +Y preferred up; nothing when all three are absent.
  static void applyCameraOverride(SceneController& controller, const ModelRenderRequest& request);

 private:
  orvanel::import::ModelImportService importService_;
  gpu::RendererOptions rendererOptions_;
};

}  // namespace orvanel
