#pragma once

#include <optional>

#include "platform/image/rgba_image.h"
#include "render/picture_subject.h"
#include "types/model_format.h"
#include "types/model_load_diagnostic.h"
#include "types/render_cancellation.h"

namespace orvanel::sg {
class Node;
class Scene;
}  // namespace orvanel::sg

namespace orvanel {

class SceneController;

/// The code of the warning that a picture shows nothing of the model.
inline constexpr const char* kNothingVisibleCode = "render.nothing-visible";

/// Whether any pixel of a view rendered over a clear background is covered (alpha above 0).
bool coversAnyPixel(const image::RgbaImage& view);

/// Why a view covers no pixel, as far as its frame plan tells without drawing it again.
enum class EmptyViewCause {
  /// None found: something in view is drawn and covers nothing (a fully transparent material,
  /// for example).
  unknown,
  /// Nothing of the scene reaches into the view.
  outsideView,
  /// Faces reach into the view, each seen edge-on or without area.
  facesEdgeOn,
  /// Faces reach into the view, and every one is turned away from the camera with a material
  /// that draws only its fronts.
  facesTurnedAway,
};

/// The cause for a view of `scene` from `pointOfView` at `width` × `height` that covers no
/// pixel: one pass over the primitives of its frame plan, stopped between pieces when
/// `cancellation` is requested (throws RenderCancelledError then).
EmptyViewCause emptyViewCause(const sg::Scene& scene, const sg::Node& pointOfView, int width,
                              int height, const RenderCancellation& cancellation);

/// The cause that names what two empty views have in common: the cause when they agree, else
/// `unknown`.
EmptyViewCause commonCause(EmptyViewCause first, EmptyViewCause second);

/// The "render.nothing-visible" warning for the pictures `subject` names (a single view, or the
/// cells of some poses) of the model in `controller` that cover no pixel, `cause` found from
/// their frame plans. The message names the model's coordinates first when they are too large
/// for it to be drawn. Nothing when the model has no visible geometry (its reader reports that).
std::optional<ModelLoadDiagnostic> nothingVisibleInPictures(const PictureSubject& subject,
                                                            EmptyViewCause cause,
                                                            const SceneController& controller,
                                                            ModelFormat format);

/// The same warning for a contact sheet of the model in `controller` when none of its views
/// covers a pixel (`anyViewCovered` false); its views draw both sides of every face, so only
/// the coordinates are named as a cause. Nothing when a view covers a pixel, or when the model
/// has no visible geometry.
std::optional<ModelLoadDiagnostic> nothingVisibleInSheet(bool anyViewCovered,
                                                         const SceneController& controller,
                                                         ModelFormat format);

}  // namespace orvanel
