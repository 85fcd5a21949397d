/*
 * Gathers, view by view, which poses of an output show the model, which reach the picture's edge,
 * and why the empty ones are empty, then turns that into at most two warnings. noteView is called
 * for each rendered view and updates one PoseFindings slot; warnings reads all slots once
 * rendering is done and gets its wording from the nothing-visible and partly-outside helpers.
 */
#include "render/picture_findings.h"

#include <algorithm>

#include "render/partly_outside_warning.h"

namespace orvanel {

// There is always at least one slot, so a render without poses notes its single view at index 0.
PictureFindings::PictureFindings(std::vector<std::string> poseIDs, bool judgesEdges)
    : poseIDs_(std::move(poseIDs)),
      judgesEdges_(judgesEdges),
      poses_(std::max<std::size_t>(poseIDs_.size(), 1)) {}

void PictureFindings::noteView(std::size_t poseIndex, const image::RgbaImage& view,
                               const sg::Scene& scene, const sg::Node& pointOfView,
                               const RenderCancellation& cancellation) {
  PoseFindings& pose = poses_.at(poseIndex);
  if (coversAnyPixel(view)) {
    pose.covered = true;
    pose.reachesEdge = pose.reachesEdge || (judgesEdges_ && reachesEdge(view));
    return;
  }
  if (pose.covered) {
    return;  // another view of the pose shows it: no cause to look for
  }
  const EmptyViewCause cause =
      emptyViewCause(scene, pointOfView, view.width, view.height, cancellation);
  // A pose with several empty views keeps a cause only while they all agree: outsideView followed
  // by facesEdgeOn becomes unknown.
  pose.emptyCause = pose.emptyCause ? commonCause(*pose.emptyCause, cause) : cause;
}

std::vector<ModelLoadDiagnostic> PictureFindings::warnings(const SceneController& controller,
                                                           ModelFormat format) const {
  std::vector<std::string> emptyPoses;
  std::vector<std::string> cutPoses;
  std::optional<EmptyViewCause> cause;
  for (std::size_t i = 0; i < poses_.size(); ++i) {
    const PoseFindings& pose = poses_[i];
    // Without poses the one slot gets an empty id; PictureSubject::of then gives the plain
    // picture, because the pose count is 0.
    const std::string id = i < poseIDs_.size() ? poseIDs_[i] : std::string();
    // A pose whose empty view was noted before a covered one still holds a cause, so covered must
    // be checked as well.
    if (!pose.covered && pose.emptyCause) {
      emptyPoses.push_back(id);
      cause = cause ? commonCause(*cause, *pose.emptyCause) : *pose.emptyCause;
    }
    if (pose.reachesEdge) {
      cutPoses.push_back(id);
    }
  }
  std::vector<ModelLoadDiagnostic> result;
  if (cause) {
    if (std::optional<ModelLoadDiagnostic> warning = nothingVisibleInPictures(
            PictureSubject::of(emptyPoses, poseIDs_.size()), *cause, controller, format)) {
      result.push_back(std::move(*warning));
    }
  }
  if (!cutPoses.empty()) {
    result.push_back(
        partlyOutsideInPictures(PictureSubject::of(cutPoses, poseIDs_.size()), format));
  }
  return result;
}

}  // namespace orvanel
