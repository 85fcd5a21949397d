#pragma once

#include <array>

#include <glm/glm.hpp>

namespace orvanel::sg {

/// An axis-aligned box given by its minimum and maximum corners.
struct BoundingBox {
  glm::dvec3 min{0.0};
  glm::dvec3 max{0.0};

  glm::dvec3 center() const { return (min + max) * 0.5; }
  glm::dvec3 extent() const { return max - min; }

  /// The eight corners: every combination of min or max on each axis (x varies fastest).
  std::array<glm::dvec3, 8> corners() const {
    std::array<glm::dvec3, 8> result;
    for (int i = 0; i < 8; ++i) {
      result[i] = {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    }
    return result;
  }

  /// Widens the box to take in the point.
  void include(const glm::dvec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }

  friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

}  // namespace orvanel::sg
