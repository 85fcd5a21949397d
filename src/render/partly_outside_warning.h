#pragma once

#include "platform/image/rgba_image.h"
#include "render/picture_subject.h"
#include "types/model_format.h"
#include "types/model_load_diagnostic.h"

namespace orvanel {

/// The code of the warning that a picture shows only part of the model.
inline constexpr const char* kPartlyOutsideCode = "render.partly-outside";

/// Whether a covered pixel (alpha above 0) of `view`, rendered over a clear background, lies in
/// its outermost rows or columns: the model reaches the edge of the picture and may go on past it.
bool reachesEdge(const image::RgbaImage& view);

/// The "render.partly-outside" warning for the pictures `subject` names (a single view, or the
/// cells of some poses), rendered from the automatic camera, that reach their edge. The
/// automatic fit leaves a margin around the model's extent at its centre, so only parts near the
/// camera (a model deep along the line of sight) can reach past it.
ModelLoadDiagnostic partlyOutsideInPictures(const PictureSubject& subject, ModelFormat format);

}  // namespace orvanel
