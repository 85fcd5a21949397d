#pragma once

namespace orvanel {

/// The extent of a model's box along x, y and z, in single precision.
struct ModelDimensions {
  float width = 0.0f;
  float height = 0.0f;
  float depth = 0.0f;

  friend bool operator==(const ModelDimensions&, const ModelDimensions&) = default;
};

}  // namespace orvanel
