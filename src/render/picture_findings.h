#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/rgba_image.h"
#include "render/nothing_visible_warning.h"
#include "types/model_format.h"
#include "types/model_load_diagnostic.h"
#include "types/render_cancellation.h"

namespace orvanel::sg {
class Node;
class Scene;
}  // namespace orvanel::sg

namespace orvanel {

class SceneController;

/// What the views of one output show of the model, gathered as they are rendered, and the
/// warnings that call for: "render.nothing-visible" for the poses (or the single view) whose
/// views cover no pixel at all, "render.partly-outside" for views from the automatic single-view
/// camera that reach their edge. Looking at a view costs a pass over its pixels and, when it
/// covers none, one over its frame plan's primitives: never another render.
class PictureFindings {
 public:
  /// For the views of the poses `poseIDs`, in document order; for a view without poses when
  /// the list is empty. `judgesEdges` when the views come from the automatic camera of a single
  /// view (a camera of the user's own frames what they chose; contact views are not judged).
  PictureFindings(std::vector<std::string> poseIDs, bool judgesEdges);

  /// Notes one view of the pose at `poseIndex` (0 without poses): `view`, rendered over a clear
  /// background, of `scene` seen from `pointOfView` as they are now. Throws RenderCancelledError
  /// when `cancellation` is requested while the view is looked at.
  void noteView(std::size_t poseIndex, const image::RgbaImage& view, const sg::Scene& scene,
                const sg::Node& pointOfView, const RenderCancellation& cancellation);

  /// The warnings for what was noted about the model in `controller`: nothing-visible before
  /// partly-outside, each at most once.
  std::vector<ModelLoadDiagnostic> warnings(const SceneController& controller,
                                            ModelFormat format) const;

 private:
  struct PoseFindings {
    bool covered = false;
    bool reachesEdge = false;
    /// Why its views noted so far cover nothing; absent until one is noted.
    std::optional<EmptyViewCause> emptyCause;
  };

  std::vector<std::string> poseIDs_;
  bool judgesEdges_;
  std::vector<PoseFindings> poses_;
};

}  // namespace orvanel
