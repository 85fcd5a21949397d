#pragma once

#include <glm/vec3.hpp>

namespace orvanel {

/// An axis-aligned box in world space with single-precision corners: the input of every
/// automatic camera fit.
struct ModelRenderBounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};

  /// (min + max) × 0.5 per component, in single precision.
  glm::vec3 center() const { return (min + max) * 0.5f; }

  friend bool operator==(const ModelRenderBounds&, const ModelRenderBounds&) = default;
};

}  // namespace orvanel
