/*
 * Decides whether a rendered view touches its border and builds the warning that the model may run
 * past it. reachesEdge looks only at the outermost rows and columns for a nonzero alpha;
 * partlyOutsideInPictures puts a PictureSubject's wording into a warning that points to a contact
 * sheet or a user camera.
 */
#include "render/partly_outside_warning.h"

namespace orvanel {

bool reachesEdge(const image::RgbaImage& view) {
  if (view.empty()) {
    return false;
  }
  const auto covered = [&](int x, int y) { return view.pixel(x, y)[3] != 0; };
  for (int x = 0; x < view.width; ++x) {
    if (covered(x, 0) || covered(x, view.height - 1)) {
      return true;
    }
  }
  for (int y = 0; y < view.height; ++y) {
    if (covered(0, y) || covered(view.width - 1, y)) {
      return true;
    }
  }
  return false;
}

ModelLoadDiagnostic partlyOutsideInPictures(const PictureSubject& subject, ModelFormat format) {
  // The subject's number picks singular or plural here, matching the verb that shows() gives.
  const char* edge = subject.plural ? "the edges of the pictures" : "the edge of the picture";
  return ModelLoadDiagnostic{
      ModelDiagnosticSeverity::warning, kPartlyOutsideCode, format,
      subject.text + " " + subject.shows() +
          " only part of the model: parts of it near the automatic camera reach past " + edge +
          ". A contact sheet (--layout contact-6) or a camera of your own (--camera-position, "
          "--camera-preset) can show all of it.",
      std::nullopt};
}

}  // namespace orvanel
