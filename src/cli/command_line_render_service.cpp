#include "cli/command_line_render_service.h"

#include "import/model_import_service.h"
#include "render/scene_model_image_render_service.h"

namespace orvanel {

std::unique_ptr<ModelImageRenderService> makeCommandLineRenderService() {
  // File coordination and articulation-report discovery stay off in the command-line tool.
  return std::make_unique<SceneModelImageRenderService>(
      orvanel::import::ModelImportService(import::ModelImportService::commandLineSettings()));
}

}  // namespace orvanel
