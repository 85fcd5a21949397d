#include "platform/gpu/faces_in_view.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "platform/gpu/frame_plan.h"
#include "platform/scene/geometry.h"
#include "platform/scene/geometry_element.h"
#include "platform/scene/geometry_source.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace orvanel::gpu {
namespace {

// Primitives looked at between two checkpoints.
constexpr std::size_t kPrimitivesPerPiece = std::size_t{1} << 16;

// Below this area in square pixels a triangle covers no pixel: the rasteriser places corners on
// a grid of 1/256 pixel, whose smallest triangle is half of (1/256)².
constexpr double kNoArea = 1.0 / 65536.0;

// What becomes of one primitive.
enum class Fate { outsideView, edgeOn, culled, drawn };

// A vertex placed in view and clip space.
struct Corner {
  glm::dvec3 view{0.0};
  glm::dvec4 clip{0.0};
  // One bit for each side of the view volume it lies beyond.
  unsigned sidesBeyond = 0;
  bool finite = true;
};

// The sides of the view volume a point in clip space lies beyond. The plan's depth is reversed:
// 0 at the far plane, w at the near plane (a point behind the camera lies beyond the near one).
unsigned sidesBeyond(const glm::dvec4& clip) {
  unsigned sides = 0;
  sides |= clip.x < -clip.w ? 1u : 0u;
  sides |= clip.x > clip.w ? 2u : 0u;
  sides |= clip.y < -clip.w ? 4u : 0u;
  sides |= clip.y > clip.w ? 8u : 0u;
  sides |= clip.z < 0 ? 16u : 0u;
  sides |= clip.z > clip.w ? 32u : 0u;
  return sides;
}

// The vertices of one draw, placed as the renderer places them.
class DrawCorners {
 public:
  DrawCorners(const detail::DrawItem& item, const glm::dmat4& projection)
      : element_(*item.geometry->elements()[item.elementIndex]),
        vertices_(item.geometry->firstSource(sg::GeometrySemantic::vertex)),
        modelView_(item.modelView),
        projection_(projection) {}

  const sg::GeometryElement& element() const { return element_; }

  // The corner that the element's i-th index names; nothing when it names no vertex (the
  // renderer draws no such primitive).
  std::optional<Corner> corner(std::size_t i) const {
    const std::size_t vertex = element_.isSequential() ? i : element_.indices()[i];
    if (vertex >= vertices_->vectorCount()) {
      return std::nullopt;
    }
    const std::span<const float> components = vertices_->vector(vertex);
    glm::dvec4 position(0.0, 0.0, 0.0, 1.0);
    for (std::size_t axis = 0; axis < components.size() && axis < 3; ++axis) {
      position[static_cast<int>(axis)] = components[axis];
    }
    Corner corner;
    const glm::dvec4 view = modelView_ * position;
    corner.view = glm::dvec3(view);
    corner.clip = projection_ * view;
    corner.sidesBeyond = sidesBeyond(corner.clip);
    corner.finite = std::isfinite(corner.clip.x) && std::isfinite(corner.clip.y) &&
                    std::isfinite(corner.clip.z) && std::isfinite(corner.clip.w);
    return corner;
  }

 private:
  const sg::GeometryElement& element_;
  std::shared_ptr<sg::GeometrySource> vertices_;
  glm::dmat4 modelView_;
  glm::dmat4 projection_;
};

// Twice the signed area of a triangle seen on screen, positive when it is wound
// counter-clockwise there; zero when it covers no pixel. With every corner in front of the camera
// it is measured in pixels, as the rasteriser measures it. Otherwise the sign is read in view
// space, where the perspective keeps the winding seen on screen: counter-clockwise when the eye
// lies on the side the normal points to (the orthographic view looks along −z).
double screenWinding(const Corner& a, const Corner& b, const Corner& c, bool orthographic,
                     const glm::dvec2& halfViewport) {
  if (a.clip.w > 0 && b.clip.w > 0 && c.clip.w > 0) {
    const auto window = [&](const Corner& corner) {
      return glm::dvec2(corner.clip) / corner.clip.w * halfViewport;
    };
    const glm::dvec2 p = window(a);
    const glm::dvec2 q = window(b);
    const glm::dvec2 r = window(c);
    const double area = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    return std::abs(area) < 2 * kNoArea ? 0.0 : area;
  }
  const glm::dvec3 normal = glm::cross(b.view - a.view, c.view - a.view);
  return orthographic ? normal.z : -glm::dot(normal, a.view);
}

// A triangle's fate under the draw's culling.
Fate triangleFate(const Corner& a, const Corner& b, const Corner& c, const detail::DrawState& state,
                  bool orthographic, const glm::dvec2& halfViewport) {
  if (!a.finite || !b.finite || !c.finite) {
    return Fate::drawn;  // what the driver makes of it cannot be told
  }
  if ((a.sidesBeyond & b.sidesBeyond & c.sidesBeyond) != 0) {
    return Fate::outsideView;
  }
  const double winding = screenWinding(a, b, c, orthographic, halfViewport);
  if (winding == 0) {
    return Fate::edgeOn;
  }
  const bool counterClockwise = winding > 0;
  const bool front =
      state.frontFace == detail::FrontFace::clockwise ? !counterClockwise : counterClockwise;
  switch (state.culling) {
    case detail::FaceCulling::none:
      return Fate::drawn;
    case detail::FaceCulling::back:
      return front ? Fate::drawn : Fate::culled;
    case detail::FaceCulling::front:
      return front ? Fate::culled : Fate::drawn;
  }
  return Fate::drawn;
}

// Walks the primitives of the frame's draws, noting whether one in view is culled, until one in
// view is drawn.
class FrameWalk {
 public:
  FrameWalk(const detail::FramePlan& plan, const std::function<void()>& checkpoint)
      : plan_(plan),
        projection_(plan.projection),
        halfViewport_(plan.width / 2.0, plan.height / 2.0),
        checkpoint_(checkpoint) {}

  FacesInView run() {
    for (const detail::DrawItem& item : plan_.draws) {
      const DrawCorners corners(item, projection_);
      if (walkElement(corners, item.state)) {
        return FacesInView::someDrawn;
      }
    }
    return culledInView_   ? FacesInView::allCulled
           : edgeOnInView_ ? FacesInView::edgeOn
                           : FacesInView::none;
  }

 private:
  // Notes one primitive's fate; true when it is drawn in view, which ends the walk.
  bool note(Fate fate) {
    if (++sincePiece_ == kPrimitivesPerPiece) {
      sincePiece_ = 0;
      if (checkpoint_) {
        checkpoint_();
      }
    }
    culledInView_ = culledInView_ || fate == Fate::culled;
    edgeOnInView_ = edgeOnInView_ || fate == Fate::edgeOn;
    return fate == Fate::drawn;
  }

  bool triangle(const DrawCorners& corners, const detail::DrawState& state, std::size_t a,
                std::size_t b, std::size_t c) {
    const std::optional<Corner> first = corners.corner(a);
    const std::optional<Corner> second = corners.corner(b);
    const std::optional<Corner> third = corners.corner(c);
    if (!first || !second || !third) {
      return note(Fate::outsideView);
    }
    return note(triangleFate(*first, *second, *third, state, plan_.orthographic, halfViewport_));
  }

  // Lines and points are never culled: drawn when they reach into the view.
  bool unculled(const DrawCorners& corners, std::size_t first, std::size_t count) {
    unsigned common = ~0u;
    bool finite = true;
    for (std::size_t i = first; i < first + count; ++i) {
      const std::optional<Corner> corner = corners.corner(i);
      if (!corner) {
        return note(Fate::outsideView);
      }
      common &= corner->sidesBeyond;
      finite = finite && corner->finite;
    }
    return note(common == 0 || !finite ? Fate::drawn : Fate::outsideView);
  }

  bool walkElement(const DrawCorners& corners, const detail::DrawState& state) {
    const sg::GeometryElement& element = corners.element();
    const std::size_t count = element.indexCount();
    switch (element.primitiveType()) {
      case sg::PrimitiveType::triangles:
        for (std::size_t i = 0; i + 2 < count; i += 3) {
          if (triangle(corners, state, i, i + 1, i + 2)) {
            return true;
          }
        }
        return false;
      case sg::PrimitiveType::triangleStrip:
        // Every second triangle of a strip is wound the other way round.
        for (std::size_t i = 0; i + 2 < count; ++i) {
          if (i % 2 == 0 ? triangle(corners, state, i, i + 1, i + 2)
                         : triangle(corners, state, i + 1, i, i + 2)) {
            return true;
          }
        }
        return false;
      case sg::PrimitiveType::polygon: {
        // Fans, as the renderer draws polygons; a count below 3 or past the indices ends them.
        std::size_t start = 0;
        for (const std::uint32_t polygonCorners : element.polygonVertexCounts()) {
          if (polygonCorners < 3 || polygonCorners > count - start) {
            return false;
          }
          for (std::size_t k = 1; k + 1 < polygonCorners; ++k) {
            if (triangle(corners, state, start, start + k, start + k + 1)) {
              return true;
            }
          }
          start += polygonCorners;
        }
        return false;
      }
      case sg::PrimitiveType::line:
        for (std::size_t i = 0; i + 1 < count; i += 2) {
          if (unculled(corners, i, 2)) {
            return true;
          }
        }
        return false;
      case sg::PrimitiveType::point:
        for (std::size_t i = 0; i < count; ++i) {
          if (unculled(corners, i, 1)) {
            return true;
          }
        }
        return false;
    }
    return false;
  }

  const detail::FramePlan& plan_;
  glm::dmat4 projection_;
  glm::dvec2 halfViewport_;
  const std::function<void()>& checkpoint_;
  std::size_t sincePiece_ = 0;
  bool culledInView_ = false;
  bool edgeOnInView_ = false;
};

}  // namespace

FacesInView facesInView(const sg::Scene& scene, const sg::Node& pointOfView, int width, int height,
                        const std::function<void()>& checkpoint) {
  detail::FrameSettings settings;
  settings.width = width;
  settings.height = height;
  settings.reversedDepth = true;
  const detail::FramePlan plan = detail::planFrame(*scene.rootNode(), pointOfView, settings);
  return FrameWalk(plan, checkpoint).run();
}

}  // namespace orvanel::gpu
