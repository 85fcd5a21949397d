#pragma once

#include <optional>

#include "platform/image/rgba_image.h"
#include "types/camera_state.h"
#include "types/model_format.h"
#include "types/model_load_diagnostic.h"

namespace orvanel::gpu {
class OffscreenRenderer;
}

namespace orvanel {

class SceneController;

/// The code of the warning that a picture shows nothing of the model.
inline constexpr const char* kNothingVisibleCode = "render.nothing-visible";

/// Whether any pixel of a view rendered over a clear background is covered (alpha above 0).
bool coversAnyPixel(const image::RgbaImage& view);

/// The "render.nothing-visible" warning for a single view of the model in `controller` seen
/// from `camera`, when `view` (rendered over a clear background) covers no pixel; nothing when
/// it covers one, or when the model has no visible geometry (its reader reports that). The message
/// names the cause when one is found: coordinates too large for the model's size to be drawn, or
/// faces turned away from the camera whose materials draw only their fronts (told by drawing the
/// view once more with both sides of every face, at `view`'s size, with `renderer`). Throws what
/// SingleViewSnapshot::snapshot throws.
std::optional<ModelLoadDiagnostic> nothingVisibleInView(const image::RgbaImage& view,
                                                        gpu::OffscreenRenderer& renderer,
                                                        const SceneController& controller,
                                                        const CameraState& camera,
                                                        ModelFormat format);

/// The same warning for a contact sheet of the model in `controller` when none of its views
/// covers a pixel (`anyViewCovered` false); its views draw both sides of every face, so only
/// the coordinates are named as a cause. Nothing when a view covers a pixel, or when the model
/// has no visible geometry.
std::optional<ModelLoadDiagnostic> nothingVisibleInSheet(bool anyViewCovered,
                                                         const SceneController& controller,
                                                         ModelFormat format);

}  // namespace orvanel
