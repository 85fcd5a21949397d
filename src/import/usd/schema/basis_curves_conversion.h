#pragma once

#include <optional>

#include "import/usd/schema/converted_primitives.h"
#include "import/usd/stage/stage.h"

namespace orvanel::import::usd {

/// Converts a BasisCurves prim into one line element: linear curves through their vertices,
/// cubic ones (Bézier, B-spline or Catmull-Rom; open, closed or pinned) along their evaluated
/// shape, in up to 16 straight steps per segment (fewer when the prim has very many segments). A
/// curve whose vertex count makes no whole segments of its basis, or of a basis not read, is drawn
/// through its control vertices. Lines are one pixel wide whatever the widths. Display colours
/// and opacities that vary (per curve, vertex or segment end) become a colour source when
/// `useDisplayColors` is set. Nothing when the prim has no curve to draw.
std::optional<ConvertedPrimitives> convertBasisCurves(const StagePrim& curves,
                                                      bool useDisplayColors);

}  // namespace orvanel::import::usd
