#include "platform/gpu/faces_in_view.h"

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

// What becomes of one primitive.
enum class Fate { outsideView, drawn, culled };

// A vertex placed in view space, with one bit for each side of the view volume it lies beyond.
struct Corner {
  glm::dvec3 view{0.0};
  unsigned sidesBeyond = 0;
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
    const glm::dvec4 view = modelView_ * position;
    return Corner{glm::dvec3(view), sidesBeyond(projection_ * view)};
  }

 private:
  const sg::GeometryElement& element_;
  std::shared_ptr<sg::GeometrySource> vertices_;
  glm::dmat4 modelView_;
  glm::dmat4 projection_;
};

// A triangle's fate under the draw's culling. Its facing is read in view space, where the
// perspective keeps the winding seen on screen: counter-clockwise when the eye lies on the side
// its normal points to (the orthographic view looks along −z).
Fate triangleFate(const Corner& a, const Corner& b, const Corner& c, const detail::DrawState& state,
                  bool orthographic) {
  if ((a.sidesBeyond & b.sidesBeyond & c.sidesBeyond) != 0) {
    return Fate::outsideView;
  }
  const glm::dvec3 normal = glm::cross(b.view - a.view, c.view - a.view);
  const double facing = orthographic ? normal.z : -glm::dot(normal, a.view);
  if (facing == 0) {
    return Fate::outsideView;  // seen edge-on, it covers nothing
  }
  const bool counterClockwise = facing > 0;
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
      : plan_(plan), projection_(plan.projection), checkpoint_(checkpoint) {}

  FacesInView run() {
    for (const detail::DrawItem& item : plan_.draws) {
      const DrawCorners corners(item, projection_);
      if (walkElement(corners, item.state)) {
        return FacesInView::someDrawn;
      }
    }
    return culledInView_ ? FacesInView::allCulled : FacesInView::none;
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
    return note(triangleFate(*first, *second, *third, state, plan_.orthographic));
  }

  // Lines and points are never culled: drawn when they reach into the view.
  bool unculled(const DrawCorners& corners, std::size_t first, std::size_t count) {
    unsigned common = ~0u;
    for (std::size_t i = first; i < first + count; ++i) {
      const std::optional<Corner> corner = corners.corner(i);
      if (!corner) {
        return note(Fate::outsideView);
      }
      common &= corner->sidesBeyond;
    }
    return note(common == 0 ? Fate::drawn : Fate::outsideView);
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
  const std::function<void()>& checkpoint_;
  std::size_t sincePiece_ = 0;
  bool culledInView_ = false;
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
