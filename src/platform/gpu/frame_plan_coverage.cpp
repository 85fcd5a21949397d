#include "platform/gpu/frame_plan_coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>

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

// The planes a point lies outside of, one bit each.
unsigned outsideBits(const glm::dvec4 (&planes)[6], const glm::dvec4& p) {
  unsigned bits = 0;
  for (unsigned i = 0; i < 6; ++i) {
    bits |= glm::dot(planes[i], p) < 0 ? 1u << i : 0u;
  }
  return bits;
}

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

}  // namespace

CoverageEstimator::CoverageEstimator(int width, int height, bool reversedDepth)
    : planes_{{1, 0, 0, 1},
              {-1, 0, 0, 1},
              {0, 1, 0, 1},
              {0, -1, 0, 1},
              // The near plane and the far plane: 0 ≤ z ≤ w with reversed depth, else −w ≤ z ≤ w.
              reversedDepth ? glm::dvec4(0, 0, -1, 1) : glm::dvec4(0, 0, 1, 1),
              reversedDepth ? glm::dvec4(0, 0, 1, 0) : glm::dvec4(0, 0, -1, 1)},
      halfWidth_(0.5 * width),
      halfHeight_(0.5 * height),
      viewPixels_(static_cast<double>(width) * height) {}

double CoverageEstimator::triangle(const glm::dvec4& a, const glm::dvec4& b, const glm::dvec4& c,
                                   FaceCulling culling, FrontFace frontFace) const {
  const unsigned bitsA = outsideBits(planes_, a);
  const unsigned bitsB = outsideBits(planes_, b);
  const unsigned bitsC = outsideBits(planes_, c);
  if ((bitsA & bitsB & bitsC) != 0) {
    return 0;  // wholly outside one plane
  }
  Polygon polygon{a, b, c};
  std::size_t count = 3;
  if (const unsigned crossed = bitsA | bitsB | bitsC; crossed != 0) {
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
  }
  // On screen, in pixels: twice the signed area (counter-clockwise positive) and the outline.
  double twiceArea = 0;
  double outline = 0;
  glm::dvec2 previous(polygon[count - 1].x / polygon[count - 1].w * halfWidth_,
                      polygon[count - 1].y / polygon[count - 1].w * halfHeight_);
  for (std::size_t i = 0; i < count; ++i) {
    const glm::dvec2 current(polygon[i].x / polygon[i].w * halfWidth_,
                             polygon[i].y / polygon[i].w * halfHeight_);
    twiceArea += previous.x * current.y - current.x * previous.y;
    outline += glm::length(current - previous);
    previous = current;
  }
  const double facing = frontFace == FrontFace::clockwise ? -twiceArea : twiceArea;
  if ((culling == FaceCulling::back && facing < 0) ||
      (culling == FaceCulling::front && facing > 0)) {
    return 0;
  }
  const double pixels = 0.5 * std::abs(twiceArea) + 0.5 * outline;
  // Corners that are not numbers are dropped by the clipper: they draw nothing.
  return std::isfinite(pixels) ? std::min(pixels, viewPixels_) : 0;
}

double CoverageEstimator::line(const glm::dvec4& a, const glm::dvec4& b) const {
  // Liang–Barsky: the part of a + t (b − a), 0 ≤ t ≤ 1, inside every plane.
  double first = 0;
  double last = 1;
  for (const glm::dvec4& plane : planes_) {
    const double da = glm::dot(plane, a);
    const double db = glm::dot(plane, b);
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
  const glm::dvec4 from = a + (b - a) * first;
  const glm::dvec4 to = a + (b - a) * last;
  const double dx = (to.x / to.w - from.x / from.w) * halfWidth_;
  const double dy = (to.y / to.w - from.y / from.w) * halfHeight_;
  const double pixels = std::max(std::abs(dx), std::abs(dy)) + 1;
  return std::isfinite(pixels) ? std::min(pixels, viewPixels_) : 0;
}

double CoverageEstimator::point(const glm::dvec4& centre, double diameter) const {
  if (outsideBits(planes_, centre) != 0 || !(diameter > 0)) {
    return 0;
  }
  return std::min(diameter * diameter, viewPixels_);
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
    transform_ = glm::dmat4(plan_.projection) * glm::dmat4(item.modelView);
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
  glm::dvec4 corner(std::uint32_t index) const {
    const float* p = positions_.data() + index * components_;
    const glm::dvec4 position(p[0], components_ > 1 ? p[1] : 0.0f, components_ > 2 ? p[2] : 0.0f,
                              1.0);
    return transform_ * position;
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
      const glm::dvec4 a = corner(i0);
      const glm::dvec4 b = corner(i1);
      const glm::dvec4 c = corner(i2);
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
          add(static_cast<std::uint32_t>(l),
              estimator_.line(corner(at(2 * l)), corner(at(2 * l + 1))), true);
        }
        break;
      case sg::PrimitiveType::point: {
        const bool scaled = element.pointSizeIsInSceneUnits();
        const glm::dvec2 range = glm::max(pointDiameterLimits(element), 1.0);
        const double size = std::max(element.pointSize(), 0.0);
        const double scale = pointScale(plan_, item_->modelView);
        const double fixedDiameter = pointDiameter(element);
        for (std::size_t p = 0; p < count; ++p) {
          const glm::dvec4 centre = corner(at(p));
          const double diameter =
              scaled ? std::clamp(size * scale / std::max(centre.w, 1e-6), range.x, range.y)
                     : fixedDiameter;
          add(static_cast<std::uint32_t>(p), estimator_.point(centre, diameter), true);
        }
        break;
      }
    }
  }

  const FramePlan& plan_;
  const CoverageEstimator& estimator_;
  const FramePieceLimits& limits_;
  DrawItem* item_ = nullptr;
  std::span<const float> positions_;
  std::size_t components_ = 3;
  glm::dmat4 transform_{1.0};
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
