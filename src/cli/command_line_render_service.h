#pragma once

#include <memory>

#include "render/model_image_render_service.h"

namespace orvanel {

/// The render service the executable hands its request to, set up as the command-line tool needs
/// it (file coordination and articulation-report discovery off).
std::unique_ptr<ModelImageRenderService> makeCommandLineRenderService();

}  // namespace orvanel
