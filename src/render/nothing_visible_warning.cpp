#include "render/nothing_visible_warning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/gpu/faces_in_view.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_graph_queries.h"
#include "scene/model_bounds.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

// Vertices and the camera's position are kept in single precision, whose 24 bits cannot tell
// the points of a model apart, nor place a camera near it, once the model lies farther from the
// origin than 2^24 times its own size.
constexpr double kFarthestReachPerSize = 16'777'216.0;
// Coordinates beyond this are no model's real measure (a model in micrometres of a city lies
// within 1e11): a camera framing them sees every part smaller than a pixel.
constexpr double kSensibleReach = 1e12;

std::string shortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Why the model's coordinates keep it from being drawn, as the end of a sentence; nothing when
// they are within reach.
std::optional<std::string> coordinatesOutOfRange(const SceneController& controller) {
  const ModelBounds bounds = measureModelBounds(controller.modelRootNodes(), nullptr, false);
  double reach = 0;
  double size = 0;
  for (int axis = 0; axis < 3; ++axis) {
    reach = std::max(reach, std::abs(bounds.center[axis]) + bounds.extent[axis] * 0.5);
    size = std::max(size, bounds.extent[axis]);
  }
  if (!std::isfinite(reach) || !std::isfinite(size)) {
    return "its coordinates are too large to be drawn";
  }
  if (reach > kSensibleReach || (size > 0 && reach > kFarthestReachPerSize * size)) {
    return "its coordinates reach " + shortNumber(reach) + ", too far out to be drawn";
  }
  return std::nullopt;
}

// Whether the model has geometry to draw: a model without any is its reader's to report (a stage
// or archive that draws nothing says so itself; other readers refuse it).
bool hasVisibleGeometry(const SceneController& controller) {
  for (const std::shared_ptr<sg::Node>& node : geometryNodes(controller.modelRootNodes())) {
    if (!node->isHiddenInHierarchy()) {
      return true;
    }
  }
  return false;
}

ModelLoadDiagnostic warning(ModelFormat format, std::string message) {
  return ModelLoadDiagnostic{ModelDiagnosticSeverity::warning, kNothingVisibleCode, format,
                             std::move(message), std::nullopt};
}

}  // namespace

bool coversAnyPixel(const image::RgbaImage& view) {
  for (std::size_t alpha = 3; alpha < view.pixels.size(); alpha += 4) {
    if (view.pixels[alpha] != 0) {
      return true;
    }
  }
  return false;
}

EmptyViewCause emptyViewCause(const sg::Scene& scene, const sg::Node& pointOfView, int width,
                              int height, const RenderCancellation& cancellation) {
  switch (gpu::facesInView(scene, pointOfView, width, height,
                           [&cancellation] { cancellation.check(); })) {
    case gpu::FacesInView::none:
      return EmptyViewCause::outsideView;
    case gpu::FacesInView::edgeOn:
      return EmptyViewCause::facesEdgeOn;
    case gpu::FacesInView::allCulled:
      return EmptyViewCause::facesTurnedAway;
    case gpu::FacesInView::someDrawn:
      return EmptyViewCause::unknown;
  }
  return EmptyViewCause::unknown;
}

EmptyViewCause commonCause(EmptyViewCause first, EmptyViewCause second) {
  return first == second ? first : EmptyViewCause::unknown;
}

std::optional<ModelLoadDiagnostic> nothingVisibleInPictures(const PictureSubject& subject,
                                                            EmptyViewCause cause,
                                                            const SceneController& controller,
                                                            ModelFormat format) {
  if (!hasVisibleGeometry(controller)) {
    return std::nullopt;
  }
  const std::string start = subject.text + " " + subject.shows() + " nothing of the model: ";
  if (const std::optional<std::string> reason = coordinatesOutOfRange(controller)) {
    return warning(format, start + *reason + ".");
  }
  switch (cause) {
    case EmptyViewCause::outsideView:
      return warning(format, start + "the model lies outside the camera's view.");
    case EmptyViewCause::facesEdgeOn:
      return warning(format, start + "the faces in view are seen edge-on or have no area.");
    case EmptyViewCause::facesTurnedAway:
      return warning(format, start +
                                 "the faces in view are turned away from the camera, and their "
                                 "single-sided materials do not draw their backs.");
    case EmptyViewCause::unknown:
      break;
  }
  return warning(format, start + "every pixel is background.");
}

std::optional<ModelLoadDiagnostic> nothingVisibleInSheet(bool anyViewCovered,
                                                         const SceneController& controller,
                                                         ModelFormat format) {
  if (anyViewCovered || !hasVisibleGeometry(controller)) {
    return std::nullopt;
  }
  const std::string start = "The contact sheet shows nothing of the model in any view: ";
  if (const std::optional<std::string> cause = coordinatesOutOfRange(controller)) {
    return warning(format, start + *cause + ".");
  }
  return warning(format, start + "every pixel is background.");
}

}  // namespace orvanel
