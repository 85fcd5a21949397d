#include "cli/command_line_render_service.h"

#include "cli/cli_error.h"

namespace orvanel {
namespace {

// Stands in until this build can render: every request fails with a clear message.
class UnavailableRenderService final : public ModelImageRenderService {
 public:
  void render(const ModelRenderRequest&) override {
    throw CLIError("Rendering is not available in this build.");
  }
};

}  // namespace

std::unique_ptr<ModelImageRenderService> makeCommandLineRenderService() {
  return std::make_unique<UnavailableRenderService>();
}

}  // namespace orvanel
