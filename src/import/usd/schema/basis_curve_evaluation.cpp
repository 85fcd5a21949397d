/*
 * Evaluates one BasisCurves curve as a polyline. curveSegmentCount decides how many whole segments
 * a vertex count makes. forEachStep walks each segment's parameter steps. evaluateCurve blends
 * four control values per step with cubicWeights, and evaluateVarying blends segment-end values
 * linearly over the same steps. Both append to the caller's vector and give the same number of
 * points for the same form and step count, so a curve's positions and its primvars line up point
 * for point.
 */
#include "import/usd/schema/basis_curve_evaluation.h"

#include <algorithm>
#include <array>

namespace orvanel::import::usd {
namespace {

// The weights of a cubic segment's four control values at parameter t in [0, 1].
std::array<double, 4> cubicWeights(CurveBasis basis, double t) {
  const double s = 1.0 - t;
  const double t2 = t * t;
  const double t3 = t2 * t;
  // Each set of weights sums to 1 for every t. B-spline weights at t = 0 are 1/6, 4/6, 1/6, 0, so
  // the curve passes near its controls. Catmull-Rom weights are 0, 1, 0, 0 at t = 0 and 0, 0, 1, 0
  // at t = 1, so a segment runs from its second control to its third.
  switch (basis) {
    case CurveBasis::bezier:
      return {s * s * s, 3.0 * t * s * s, 3.0 * t2 * s, t3};
    case CurveBasis::bspline:
      return {s * s * s / 6.0, (3.0 * t3 - 6.0 * t2 + 4.0) / 6.0,
              (-3.0 * t3 + 3.0 * t2 + 3.0 * t + 1.0) / 6.0, t3 / 6.0};
    case CurveBasis::catmullRom:
      return {(-t3 + 2.0 * t2 - t) / 2.0, (3.0 * t3 - 5.0 * t2 + 2.0) / 2.0,
              (-3.0 * t3 + 4.0 * t2 + t) / 2.0, (t3 - t2) / 2.0};
    case CurveBasis::linear:
      break;
  }
  // The linear case mixes only the first two values.
  return {s, t, 0.0, 0.0};
}

// Calls visit(segment, t) for the parameter steps of every segment in order: `stepsPerSegment`
// equal steps (one for straight segments), the end of an open curve's last segment included.
template <typename Visit>
void forEachStep(CurveForm form, std::size_t segmentCount, int stepsPerSegment, Visit visit) {
  const int steps = form.basis == CurveBasis::linear ? 1 : std::max(1, stepsPerSegment);
  const bool periodic = form.wrap == CurveWrap::periodic;
  for (std::size_t segment = 0; segment < segmentCount; ++segment) {
    const bool last = segment + 1 == segmentCount;
    // Each segment's t = 1 is the next one's t = 0, so only an open curve's last segment visits
    // it. Two open cubic segments at 4 steps visit t = 0, 0.25, 0.5, 0.75 and then 0 to 1, giving
    // 9 points; closed, the second also stops at 0.75, giving 8.
    const int end = last && !periodic ? steps : steps - 1;
    for (int step = 0; step <= end; ++step) {
      visit(segment, static_cast<double>(step) / static_cast<double>(steps));
    }
  }
}

}  // namespace

std::size_t curveSegmentCount(CurveForm form, std::size_t vertexCount) {
  const std::size_t n = vertexCount;
  const bool periodic = form.wrap == CurveWrap::periodic;
  switch (form.basis) {
    case CurveBasis::linear:
      // A closed linear curve of n vertices has n segments, the last running back to vertex 0;
      // fewer than 2 vertices make none.
      return n < 2 ? 0 : periodic ? n : n - 1;
    case CurveBasis::bezier:
      if (periodic) {
        // A closed Bézier curve takes 3 vertices per segment, and its last segment ends at vertex
        // 0: 6 vertices give 2 segments, 7 give none.
        return n >= 3 && n % 3 == 0 ? n / 3 : 0;
      }
      // An open curve needs 3k + 1 vertices for k segments, so 7 give 2. A pinned Bézier curve is
      // counted as open.
      return n >= 4 && (n - 1) % 3 == 0 ? (n - 1) / 3 : 0;
    case CurveBasis::bspline:
    case CurveBasis::catmullRom:
      if (periodic) {
        // Closed, each of the n vertices starts a segment of four wrapped controls. Pinned, a
        // phantom at each end makes n − 1 segments. Open, each segment needs four real controls,
        // so 4 vertices make 1.
        return n >= 3 ? n : 0;
      }
      if (form.wrap == CurveWrap::pinned) {
        return n >= 2 ? n - 1 : 0;
      }
      return n >= 4 ? n - 3 : 0;
  }
  return 0;
}

std::size_t curveVaryingCount(CurveForm form, std::size_t segmentCount) {
  // An open curve has one more segment end than segments; a closed curve's last end is its first.
  return form.wrap == CurveWrap::periodic ? segmentCount : segmentCount + 1;
}

void evaluateCurve(CurveForm form, std::span<const glm::dvec4> controls, int stepsPerSegment,
                   std::vector<glm::dvec4>& points) {
  const std::size_t n = controls.size();
  const std::size_t segments = curveSegmentCount(form, n);
  if (segments == 0) {
    return;
  }
  if (form.basis == CurveBasis::linear) {
    // Linear curves pass through every control, closed or not; the line back to the start is left
    // to the caller.
    points.insert(points.end(), controls.begin(), controls.end());
    return;
  }
  const bool periodic = form.wrap == CurveWrap::periodic;
  // Control value j of the curve: wrapped when closed, mirrored past the ends when pinned.
  const auto control = [&](std::ptrdiff_t j) {
    const auto count = static_cast<std::ptrdiff_t>(n);
    if (periodic) {
      // The double modulo keeps a negative j in range: j = −1 with 5 controls gives 4.
      return controls[static_cast<std::size_t>(((j % count) + count) % count)];
    }
    if (j < 0) {
      // With the phantom 2·c0 − c1, a pinned B-spline at t = 0 gives (2c0 − c1 + 4c0 + c1) / 6 =
      // c0, so it reaches its first vertex. Pinned counts need at least 2 controls, so controls[1]
      // and controls[n − 2] exist.
      return 2.0 * controls[0] - controls[1];
    }
    if (j >= count) {
      return 2.0 * controls[n - 1] - controls[n - 2];
    }
    return controls[static_cast<std::size_t>(j)];
  };
  const std::ptrdiff_t stride = form.basis == CurveBasis::bezier ? 3 : 1;
  const std::ptrdiff_t offset =
      form.wrap == CurveWrap::pinned && form.basis != CurveBasis::bezier ? -1 : 0;
  forEachStep(form, segments, stepsPerSegment, [&](std::size_t segment, double t) {
    const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(segment) * stride + offset;
    const std::array<double, 4> w = cubicWeights(form.basis, t);
    points.push_back(w[0] * control(first) + w[1] * control(first + 1) + w[2] * control(first + 2) +
                     w[3] * control(first + 3));
  });
}

void evaluateVarying(CurveForm form, std::size_t segmentCount, std::span<const glm::dvec4> values,
                     int stepsPerSegment, std::vector<glm::dvec4>& points) {
  // With too few values nothing is appended, which the caller sees as a short point count.
  if (segmentCount == 0 || values.size() < curveVaryingCount(form, segmentCount)) {
    return;
  }
  const bool periodic = form.wrap == CurveWrap::periodic;
  forEachStep(form, segmentCount, stepsPerSegment, [&](std::size_t segment, double t) {
    const glm::dvec4& from = values[segment];
    // A closed curve's last segment blends back to value 0.
    const glm::dvec4& to = values[periodic ? (segment + 1) % segmentCount : segment + 1];
    points.push_back(glm::mix(from, to, t));
  });
}

}  // namespace orvanel::import::usd
