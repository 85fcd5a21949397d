#pragma once

#include <memory>
#include <optional>

#include "platform/scene/color.h"
#include "platform/scene/geometry.h"

namespace orvanel::import::usd {

/// What a Points or BasisCurves prim becomes: its geometry (no materials yet) and, when its
/// display colour does not vary over it, that colour (sRGB, display opacity as alpha).
struct ConvertedPrimitives {
  std::shared_ptr<sg::Geometry> geometry;
  std::optional<sg::Color> displayColor;
};

}  // namespace orvanel::import::usd
