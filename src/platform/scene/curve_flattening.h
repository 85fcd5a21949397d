#pragma once

#include <vector>

#include <glm/vec2.hpp>

namespace orvanel::sg {

/// The most straight segments one curve is split into, however small the tolerance asked for.
inline constexpr int kMaximumCurveSegments = 256;

/// Appends to `points` the ends of equal-parameter segments that follow the quadratic Bézier
/// curve from `start` (not appended: it is the previous point) through control point `control` to
/// `end` (appended last), so that no point of the curve lies farther than `tolerance` from the
/// segments. A tolerance that is not a positive number asks for the most segments.
void flattenQuadratic(glm::dvec2 start, glm::dvec2 control, glm::dvec2 end, double tolerance,
                      std::vector<glm::dvec2>& points);

/// The same for the cubic Bézier curve from `start` through `control1` and `control2` to `end`.
void flattenCubic(glm::dvec2 start, glm::dvec2 control1, glm::dvec2 control2, glm::dvec2 end,
                  double tolerance, std::vector<glm::dvec2>& points);

}  // namespace orvanel::sg
