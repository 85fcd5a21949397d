#include "platform/gpu/frame_plan_coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/memory/work_budget.h"
#include "platform/process/process_cancellation.h"
#include "platform/scene/geometry.h"

namespace orvanel::gpu::detail {
namespace {

// A triangle clipped by the six planes of the view volume has at most nine corners.
constexpr std::size_t kMostClippedCorners = 9;

// Primitives estimated between two checks for cancellation.
constexpr std::uint32_t kPrimitivesPerCancellationCheck = 65536;

using Polygon = std::array<glm::dvec4, kMostClippedCorners>;

// Keeps the part of the polygon on the inner side of `plane` (Sutherland–Hodgman).
std::size_t clip(const Polygon& in, std::size_t count, const glm::dvec4& plane, Polygon& out) {
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const glm::dvec4& a = in[i];
    const glm::dvec4& b = in[(i + 1) % count];
    const double da = glm::dot(plane, a);
    const double db = glm::dot(plane, b);
    if (da >= 0) {
      out[written++] = a;
    }
    if ((da >= 0) != (db >= 0) && written < kMostClippedCorners) {
      out[written++] = a + (b - a) * (da / (da - db));
    }
  }
  return written;
}

// The pixels along an edge's longer axis.
double edgePixels(glm::dvec2 a, glm::dvec2 b) {
  return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// What an estimate comes to: a corner that is not a number makes the clipper drop the primitive,
// and nothing covers more than the view.
double bounded(double pixels, double viewPixels) {
  return std::isfinite(pixels) ? std::min(pixels, viewPixels) : 0;
}

}  // namespace

CoverageEstimator::CoverageEstimator(int width, int height, bool reversedDepth)
    : reversedDepth_(reversedDepth),
      planes_{{1, 0, 0, 1},
              {-1, 0, 0, 1},
              {0, 1, 0, 1},
              {0, -1, 0, 1},
              // The near plane and the far plane: 0 ≤ z ≤ w with reversed depth, else −w ≤ z ≤ w.
              reversedDepth ? glm::dvec4(0, 0, -1, 1) : glm::dvec4(0, 0, 1, 1),
              reversedDepth ? glm::dvec4(0, 0, 1, 0) : glm::dvec4(0, 0, -1, 1)},
      halfWidth_(0.5f * static_cast<float>(width)),
      halfHeight_(0.5f * static_cast<float>(height)),
      viewPixels_(static_cast<double>(width) * height) {}

ProjectedCorner CoverageEstimator::project(const glm::mat4& transform,
                                           const glm::vec3& position) const {
  ProjectedCorner corner;
  const glm::vec4 p = transform * glm::vec4(position, 1.0f);
  corner.clip = p;
  // The same planes as planes_, compared directly (a corner that is not a number is inside).
  corner.outside = (p.x < -p.w ? 1u : 0u) | (p.x > p.w ? 2u : 0u) | (p.y < -p.w ? 4u : 0u) |
                   (p.y > p.w ? 8u : 0u) |
                   (reversedDepth_ ? (p.z > p.w ? 16u : 0u) | (p.z < 0 ? 32u : 0u)
                                   : (p.z < -p.w ? 16u : 0u) | (p.z > p.w ? 32u : 0u));
  if (corner.outside == 0) {
    corner.screen = glm::vec2(p.x / p.w * halfWidth_, p.y / p.w * halfHeight_);
  }
  return corner;
}

bool CoverageEstimator::culled(double twiceArea, FaceCulling culling, FrontFace frontFace) const {
  const double facing = frontFace == FrontFace::clockwise ? -twiceArea : twiceArea;
  return (culling == FaceCulling::back && facing < 0) ||
         (culling == FaceCulling::front && facing > 0);
}

double CoverageEstimator::triangle(const ProjectedCorner& a, const ProjectedCorner& b,
                                   const ProjectedCorner& c, FaceCulling culling,
                                   FrontFace frontFace) const {
  if ((a.outside & b.outside & c.outside) != 0) {
    return 0;  // wholly outside one plane
  }
  if ((a.outside | b.outside | c.outside) != 0) {
    return clippedTriangle(a, b, c, culling, frontFace);
  }
  const glm::vec2 ab = b.screen - a.screen;
  const glm::vec2 ac = c.screen - a.screen;
  const double twiceArea = static_cast<double>(ab.x) * ac.y - static_cast<double>(ac.x) * ab.y;
  if (culled(twiceArea, culling, frontFace)) {
    return 0;
  }
  const glm::vec2 bc = c.screen - b.screen;
  const double edges = std::max(std::abs(ab.x), std::abs(ab.y)) +
                       std::max(std::abs(ac.x), std::abs(ac.y)) +
                       std::max(std::abs(bc.x), std::abs(bc.y));
  return bounded(0.5 * std::abs(twiceArea) + 0.5 * edges, viewPixels_);
}

double CoverageEstimator::clippedTriangle(const ProjectedCorner& a, const ProjectedCorner& b,
                                          const ProjectedCorner& c, FaceCulling culling,
                                          FrontFace frontFace) const {
  Polygon polygon{glm::dvec4(a.clip), glm::dvec4(b.clip), glm::dvec4(c.clip)};
  std::size_t count = 3;
  const unsigned crossed = a.outside | b.outside | c.outside;
  Polygon clipped;
  for (unsigned i = 0; i < 6 && count >= 3; ++i) {
    if ((crossed & (1u << i)) != 0) {
      count = clip(polygon, count, planes_[i], clipped);
      polygon = clipped;
    }
  }
  if (count < 3) {
    return 0;
  }
  // On screen, in pixels: twice the signed area (counter-clockwise positive) and the edges.
  const auto onScreen = [this](const glm::dvec4& p) {
    return glm::dvec2(p.x / p.w * halfWidth_, p.y / p.w * halfHeight_);
  };
  double twiceArea = 0;
  double edges = 0;
  glm::dvec2 previous = onScreen(polygon[count - 1]);
  for (std::size_t i = 0; i < count; ++i) {
    const glm::dvec2 current = onScreen(polygon[i]);
    twiceArea += previous.x * current.y - current.x * previous.y;
    edges += edgePixels(previous, current);
    previous = current;
  }
  if (culled(twiceArea, culling, frontFace)) {
    return 0;
  }
  return bounded(0.5 * std::abs(twiceArea) + 0.5 * edges, viewPixels_);
}

double CoverageEstimator::line(const ProjectedCorner& a, const ProjectedCorner& b) const {
  if ((a.outside & b.outside) != 0) {
    return 0;
  }
  if ((a.outside | b.outside) == 0) {
    return bounded(edgePixels(a.screen, b.screen) + 1, viewPixels_);
  }
  // Liang–Barsky: the part of a + t (b − a), 0 ≤ t ≤ 1, inside every plane.
  const glm::dvec4 from(a.clip);
  const glm::dvec4 to(b.clip);
  double first = 0;
  double last = 1;
  for (const glm::dvec4& plane : planes_) {
    const double da = glm::dot(plane, from);
    const double db = glm::dot(plane, to);
    if (da < 0 && db < 0) {
      return 0;
    }
    if (da < 0) {
      first = std::max(first, da / (da - db));
    } else if (db < 0) {
      last = std::min(last, da / (da - db));
    }
  }
  if (!(first <= last)) {
    return 0;
  }
  const glm::dvec4 p = from + (to - from) * first;
  const glm::dvec4 q = from + (to - from) * last;
  const glm::dvec2 scale(halfWidth_, halfHeight_);
  return bounded(edgePixels(glm::dvec2(p) / p.w * scale, glm::dvec2(q) / q.w * scale) + 1,
                 viewPixels_);
}

double CoverageEstimator::point(const ProjectedCorner& centre, double diameter) const {
  if (centre.outside != 0 || !(diameter > 0)) {
    return 0;
  }
  return bounded(diameter * diameter, viewPixels_);
}

glm::dvec2 pointDiameterLimits(const sg::GeometryElement& element) {
  const double low = 2.0 * element.minimumPointScreenSpaceRadius();
  return {low, std::max(low, 2.0 * element.maximumPointScreenSpaceRadius())};
}

float pointDiameter(const sg::GeometryElement& element) {
  const glm::dvec2 limits = pointDiameterLimits(element);
  return static_cast<float>(std::max(1.0, std::clamp(element.pointSize(), limits.x, limits.y)));
}

float pointScale(const FramePlan& plan, const glm::mat4& modelView) {
  const double scale = std::cbrt(std::abs(glm::determinant(glm::dmat3(glm::mat3(modelView)))));
  return static_cast<float>(scale * plan.projection[1][1] * 0.5 * plan.height);
}

namespace {

// Walks the primitives of one draw in the order the GPU draws them, estimating each, and marks
// where the frame's pieces end. The running piece carries over from one draw to the next.
class DrawEstimate {
 public:
  DrawEstimate(const FramePlan& plan, const CoverageEstimator& estimator,
               const FramePieceLimits& limits)
      : plan_(plan), estimator_(estimator), limits_(limits) {}

  // Estimates `item` (its coveredPixels and pieceEnds).
  void estimate(DrawItem& item) {
    item_ = &item;
    sum_ = 0;
    const sg::GeometryElement& element = *item.geometry->elements()[item.elementIndex];
    const std::shared_ptr<sg::GeometrySource> positions =
        item.geometry->firstSource(sg::GeometrySemantic::vertex);
    if (!positions || element.indexCount() == 0 || !element.maximumIndex() ||
        *element.maximumIndex() >= positions->vectorCount()) {
      return;
    }
    positions_ = positions->data();
    components_ = static_cast<std::size_t>(positions->componentsPerVector());
    transform_ = plan_.projection * item.modelView;
    ++generation_;  // the corners projected for the last draw are not this one's
    if (element.isSequential()) {
      walk(element, [](std::size_t i) { return static_cast<std::uint32_t>(i); });
    } else {
      const std::span<const std::uint32_t> indices = element.indices();
      walk(element, [indices](std::size_t i) { return indices[i]; });
    }
    // Far below 2^63 for any element the budget of triangles lets through; clamped all the same.
    item.coveredPixels = static_cast<std::uint64_t>(std::min(std::round(sum_), 0x1p62));
  }

 private:
  // The corner of vertex `index`, projected once while the vertices around it are in use:
  // neighbouring triangles share most of their corners.
  const ProjectedCorner& corner(std::uint32_t index) {
    CachedCorner& cached = corners_[index % kCachedCorners];
    if (cached.index != index || cached.generation != generation_) {
      const float* p = positions_.data() + static_cast<std::size_t>(index) * components_;
      cached.corner = estimator_.project(transform_, glm::vec3(p[0], components_ > 1 ? p[1] : 0.0f,
                                                               components_ > 2 ? p[2] : 0.0f));
      cached.index = index;
      cached.generation = generation_;
    }
    return cached.corner;
  }

  // Counts one primitive of `pixels`, first ending the piece before it when the piece is full
  // and a cut is allowed there.
  void add(std::uint32_t primitive, double pixels, bool mayCut) {
    if (mayCut && pieceCount_ > 0 &&
        (pieceCount_ >= limits_.primitives ||
         piecePixels_ + pixels > static_cast<double>(limits_.coveredPixels))) {
      item_->pieceEnds.push_back(primitive);
      pieceCount_ = 0;
      piecePixels_ = 0;
    }
    ++pieceCount_;
    piecePixels_ += pixels;
    sum_ += pixels;
    if (++sinceCheck_ == kPrimitivesPerCancellationCheck) {
      sinceCheck_ = 0;
      checkProcessCancellation();
    }
  }

  template <typename IndexAt>
  void walk(const sg::GeometryElement& element, IndexAt at) {
    const DrawState& state = item_->state;
    const std::size_t count = element.indexCount();
    const auto triangle = [&](std::uint32_t primitive, std::uint32_t i0, std::uint32_t i1,
                              std::uint32_t i2, bool mayCut) {
      // Copies: projecting one corner may evict another from the cache.
      const ProjectedCorner a = corner(i0);
      const ProjectedCorner b = corner(i1);
      const ProjectedCorner c = corner(i2);
      const double pixels =
          state.wireframe ? estimator_.line(a, b) + estimator_.line(b, c) + estimator_.line(c, a)
                          : estimator_.triangle(a, b, c, state.culling, state.frontFace);
      add(primitive, pixels, mayCut);
    };
    switch (element.primitiveType()) {
      case sg::PrimitiveType::triangles:
        for (std::size_t t = 0; 3 * t + 2 < count; ++t) {
          triangle(static_cast<std::uint32_t>(t), at(3 * t), at(3 * t + 1), at(3 * t + 2), true);
        }
        break;
      case sg::PrimitiveType::triangleStrip:
        // Every other triangle is wound the other way round, as the GPU draws it; a piece may
        // only begin at an even triangle, where a new strip begins with the same winding.
        for (std::size_t t = 0; t + 2 < count; ++t) {
          const bool even = t % 2 == 0;
          triangle(static_cast<std::uint32_t>(t), at(even ? t : t + 1), at(even ? t + 1 : t),
                   at(t + 2), even);
        }
        break;
      case sg::PrimitiveType::polygon: {
        // Fans, as the polygons are triangulated for drawing: a count below 3 or past the
        // indices ends the list.
        std::uint32_t primitive = 0;
        std::size_t start = 0;
        for (const std::uint32_t corners : element.polygonVertexCounts()) {
          if (corners < 3 || corners > count - start) {
            break;
          }
          for (std::uint32_t i = 1; i + 1 < corners; ++i) {
            triangle(primitive++, at(start), at(start + i), at(start + i + 1), true);
          }
          start += corners;
        }
        break;
      }
      case sg::PrimitiveType::line:
        for (std::size_t l = 0; 2 * l + 1 < count; ++l) {
          const ProjectedCorner a = corner(at(2 * l));
          add(static_cast<std::uint32_t>(l), estimator_.line(a, corner(at(2 * l + 1))), true);
        }
        break;
      case sg::PrimitiveType::point: {
        const bool scaled = element.pointSizeIsInSceneUnits();
        const glm::dvec2 range = glm::max(pointDiameterLimits(element), 1.0);
        const double size = std::max(element.pointSize(), 0.0);
        const double scale = pointScale(plan_, item_->modelView);
        const double fixedDiameter = pointDiameter(element);
        for (std::size_t p = 0; p < count; ++p) {
          const ProjectedCorner& centre = corner(at(p));
          const double diameter =
              scaled ? std::clamp(size * scale / std::max<double>(centre.clip.w, 1e-6), range.x,
                                  range.y)
                     : fixedDiameter;
          add(static_cast<std::uint32_t>(p), estimator_.point(centre, diameter), true);
        }
        break;
      }
    }
  }

  // How many projected corners are kept, by vertex index.
  static constexpr std::size_t kCachedCorners = 1024;
  struct CachedCorner {
    std::uint32_t index = 0;
    std::uint64_t generation = 0;  // 0: never filled
    ProjectedCorner corner;
  };

  const FramePlan& plan_;
  const CoverageEstimator& estimator_;
  const FramePieceLimits& limits_;
  DrawItem* item_ = nullptr;
  std::span<const float> positions_;
  std::size_t components_ = 3;
  glm::mat4 transform_{1.0f};
  std::uint64_t generation_ = 0;
  std::vector<CachedCorner> corners_ = std::vector<CachedCorner>(kCachedCorners);
  double sum_ = 0;
  // The piece being filled: its primitives and pixels so far, over the draws it spans.
  std::uint32_t pieceCount_ = 0;
  double piecePixels_ = 0;
  std::uint32_t sinceCheck_ = 0;
};

}  // namespace

void estimateCoverage(FramePlan& plan, const FramePieceLimits& pieces, memory::WorkBudget* budget) {
  const CoverageEstimator estimator(plan.width, plan.height, plan.reversedDepth);
  DrawEstimate walker(plan, estimator, pieces);
  plan.coveredPixels = 0;
  for (DrawItem& item : plan.draws) {
    walker.estimate(item);
    if (budget != nullptr) {
      budget->charge(memory::WorkBudget::Measure::coveredPixels, item.coveredPixels);
    }
    plan.coveredPixels = std::min(plan.coveredPixels + item.coveredPixels, std::uint64_t{1} << 63);
  }
}

}  // namespace orvanel::gpu::detail
