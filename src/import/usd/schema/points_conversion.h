#pragma once

#include <optional>

#include "import/usd/schema/converted_primitives.h"
#include "import/usd/stage/stage.h"

namespace orvanel::import::usd {

/// A point's diameter in pixels where its prim gives no widths.
inline constexpr double kDefaultPointDiameter = 4.0;
/// The limits of a point's radius in pixels where widths size it: never smaller than a dot that
/// can be seen, never larger than the rasteriser draws.
inline constexpr double kMinimumPointRadius = 1.0;
inline constexpr double kMaximumPointRadius = 64.0;

/// Converts a Points prim into point elements over its positions. A point is as wide as its
/// `widths` value in the prim's own units (points of one width share an element; beyond a few
/// different widths, points of similar widths share one); a prim without usable widths gets
/// points of a fixed size in pixels. Per-point display colours and opacities become a colour
/// source when `useDisplayColors` is set and they vary. Nothing when the prim has no positions.
std::optional<ConvertedPrimitives> convertPoints(const StagePrim& points, bool useDisplayColors);

}  // namespace orvanel::import::usd
