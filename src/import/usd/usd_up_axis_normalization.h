#pragma once

#include "types/model_format.h"

namespace orvanel::sg {
class Scene;
}

namespace orvanel::import::usd {

/// Whether the format is one of usd, usda, usdc and usdz.
bool isUsdFormat(ModelFormat format);

/// Turns a +Z-up USD scene upright: its root children move under a node
/// "__OrvanelAxisNormalization" turned −90° about X, and the scene's up axis becomes +Y.
class UsdUpAxisNormalization {
 public:
  /// Applies the turn when the format is a USD format and the scene's up axis is +Z (a vector
  /// longer than 0.000001 whose direction's dot product with +Z exceeds 0.9999); any other axis,
  /// −Z included, stays as authored. Returns whether the scene changed.
  static bool applyIfNeeded(sg::Scene& scene, ModelFormat format);
};

}  // namespace orvanel::import::usd
