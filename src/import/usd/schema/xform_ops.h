#pragma once

#include <glm/glm.hpp>

#include "import/usd/stage/stage.h"

namespace orvanel::import::usd {

/// A prim's local transform from its xformOpOrder, in double precision and column-vector form.
struct LocalTransform {
  glm::dmat4 matrix{1.0};
  /// True when the order starts with "!resetXformStack!": the prim ignores its parents'
  /// transforms.
  bool resetsXformStack = false;
};

/// Evaluates every op of the prim's xformOpOrder (translate, scale, rotateX/Y/Z, the six
/// three-axis rotations, orient, transform; "!invert!" ops inverted), the first op outermost.
/// Ops whose attribute is missing or of the wrong kind are left out.
LocalTransform localTransform(const StagePrim& prim);

}  // namespace orvanel::import::usd
