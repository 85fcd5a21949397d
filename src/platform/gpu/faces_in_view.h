#pragma once

#include <functional>

namespace orvanel::sg {
class Node;
class Scene;
}  // namespace orvanel::sg

namespace orvanel::gpu {

/// What the primitives of a frame amount to in its view.
enum class FacesInView {
  /// No triangle, line or point reaches into the view.
  none,
  /// Triangles reach into the view, each seen edge-on or without area (covering no pixel); no
  /// line or point reaches in.
  edgeOn,
  /// Triangles reach into the view and face culling drops every one of them that has area on
  /// screen: each is turned away from the camera and its material draws only fronts (or faces
  /// the camera and its material culls fronts); no line or point reaches in.
  allCulled,
  /// Some primitive that reaches into the view is drawn, or may be: one with a coordinate that
  /// is not a finite number counts as drawn, as what the driver makes of it cannot be told.
  someDrawn,
};

/// Tells what the frame `OffscreenRenderer::render` draws of `scene` from `pointOfView` at
/// `width` × `height` pixels amounts to in its view, from the frame's plan (the draws with their
/// transforms, culling and winding, polygons as the renderer's fans) without drawing anything.
/// A primitive reaches into the view unless all its corners lie beyond one side of the view
/// volume, so one passing near a corner of the volume may count though it stays outside; a thin
/// triangle with area that misses every pixel centre counts as drawn. The work is one pass over
/// the indices
/// of the drawn elements, stopping at the first primitive drawn in view; `checkpoint` is called
/// between pieces of it (a cancelled run stops there) and may throw.
FacesInView facesInView(const sg::Scene& scene, const sg::Node& pointOfView, int width, int height,
                        const std::function<void()>& checkpoint = {});

}  // namespace orvanel::gpu
