#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "import/usd/stage/stage.h"
#include "platform/scene/color.h"

namespace orvanel::import::usd {

/// How a primvar of points or curves spreads over them.
enum class PrimvarSpread { constant, uniform, vertex, varying };

/// A primvar with its indices applied: one value per element of its spread.
struct PrimvarValues {
  std::vector<glm::dvec4> values;
  PrimvarSpread spread = PrimvarSpread::constant;
};

/// Reads the attribute `name` as numbers (`components` 1, in x) or as vectors of `components`,
/// with its "<name>:indices" applied. The spread is the authored interpolation ("faceVarying"
/// counts as varying), else `fallback`; a single value spreads as a constant. Nothing when the
/// attribute is missing, empty or of another kind, or an index is out of range.
std::optional<PrimvarValues> readPrimvarValues(const StagePrim& prim, std::string_view name,
                                               int components, PrimvarSpread fallback);

/// The display colour ("primvars:displayColor", linear) and opacity ("primvars:displayOpacity",
/// in x) of points or curves, each absent when not authored or not readable.
struct DisplayColorPrimvars {
  std::optional<PrimvarValues> color;
  std::optional<PrimvarValues> opacity;

  /// Whether either spreads over the prim's parts.
  bool varies() const;
  /// The colour of the whole prim when neither varies: sRGB, with the opacity as alpha; nothing
  /// when neither is authored.
  std::optional<sg::Color> constantColor() const;
  /// The colour of the first element of each, as constantColor gives it, whether or not they
  /// vary (for a prim that draws one colour); nothing when neither is authored.
  std::optional<sg::Color> firstColor() const;
};
DisplayColorPrimvars readDisplayColorPrimvars(const StagePrim& prim);

/// Colour-source data (linear red, green, blue and the opacity, each clamped to [0, 1], four
/// floats per vertex, as the renderer takes vertex colours) for `count` drawn vertices from their
/// linear colours and opacities; an empty list stands for white or opaque.
std::vector<float> displayColorData(std::span<const glm::dvec4> colors,
                                    std::span<const glm::dvec4> opacities, std::size_t count);

}  // namespace orvanel::import::usd
