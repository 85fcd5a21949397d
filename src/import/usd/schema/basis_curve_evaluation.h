#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace orvanel::import::usd {

/// The basis of a BasisCurves prim: straight lines, or one of the cubic bases.
enum class CurveBasis { linear, bezier, bspline, catmullRom };

/// How a curve's ends behave: open, closed (the last segment returns to the first vertex), or
/// open and reaching its first and last vertices (B-spline and Catmull-Rom curves get phantom
/// vertices mirrored at their ends).
enum class CurveWrap { nonperiodic, periodic, pinned };

struct CurveForm {
  CurveBasis basis = CurveBasis::linear;
  CurveWrap wrap = CurveWrap::nonperiodic;
};

/// The number of segments of a curve of `vertexCount` control vertices, or 0 when the count does
/// not make whole segments of its form (a cubic Bézier curve steps 3 vertices per segment, the
/// other cubic bases 1).
std::size_t curveSegmentCount(CurveForm form, std::size_t vertexCount);

/// The number of values a "varying" primvar holds for one curve of `segmentCount` segments: one
/// per segment end (the last end of a closed curve is its first).
std::size_t curveVaryingCount(CurveForm form, std::size_t segmentCount);

/// Appends the points of one curve's drawn polyline, evaluated from its control values (positions,
/// or a vertex primvar) at `stepsPerSegment` equal parameter steps of each cubic segment (a linear
/// curve gives its vertices). An open curve gives segments × steps + 1 points, a closed one
/// segments × steps (the line back to the first point closes it). `controls` must hold a count
/// that `curveSegmentCount` accepts.
void evaluateCurve(CurveForm form, std::span<const glm::dvec4> controls, int stepsPerSegment,
                   std::vector<glm::dvec4>& points);

/// The same points for a "varying" primvar: its values at the segment ends, linearly in between.
/// `values` holds `curveVaryingCount` values.
void evaluateVarying(CurveForm form, std::size_t segmentCount, std::span<const glm::dvec4> values,
                     int stepsPerSegment, std::vector<glm::dvec4>& points);

}  // namespace orvanel::import::usd
