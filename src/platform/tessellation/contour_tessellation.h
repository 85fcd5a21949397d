#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace orvanel::sg {

/// Which regions enclosed by a set of contours count as inside: an odd number of windings around
/// them, or any number but zero (TrueType glyphs are filled by the nonzero rule).
enum class WindingRule { odd, nonzero };

/// One closed contour: its corners in order, the last joined back to the first.
using Contour = std::vector<glm::dvec2>;

/// Triangles covering the inside of some contours: corners (the contours' points plus any made
/// where edges cross) and three indices per triangle, each wound counter-clockwise in the XY
/// plane.
struct Triangulation {
  std::vector<glm::dvec2> vertices;
  std::vector<std::uint32_t> indices;
};

/// Triangulates the region the contours enclose under the winding rule (holes, overlaps and
/// self-crossing edges included) with the GLU tessellator, which needs no GPU context (its one
/// source file, glu_contour_tessellation.cpp beside this header, is the only one outside
/// platform/gpu that sees GLU's GL header; it is built into a library of its own, which the scene
/// graph links). Contours of fewer than three points add nothing; non-finite points, or contours
/// the tessellator rejects, give an empty triangulation.
Triangulation triangulateContours(const std::vector<Contour>& contours, WindingRule windingRule);

}  // namespace orvanel::sg
