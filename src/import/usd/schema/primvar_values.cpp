/*
 * Reads primvar attributes into lists of four-component doubles and resolves their interpolation
 * and indices. It also combines display colour and opacity into a single colour or per-vertex RGBA
 * data. Each reader returns nothing when the data is missing or malformed, so callers only ever
 * see values that are non-empty and already indexed.
 */
#include "import/usd/schema/primvar_values.h"

#include <algorithm>

#include "import/usd/schema/value_reading.h"

namespace orvanel::import::usd {
namespace {

// An empty token takes the caller's fallback. An unknown token gives nothing, and
// readPrimvarValues then rejects the whole primvar.
std::optional<PrimvarSpread> spreadOf(const std::string& interpolation, PrimvarSpread fallback) {
  if (interpolation.empty()) {
    return fallback;
  }
  if (interpolation == "constant") {
    return PrimvarSpread::constant;
  }
  if (interpolation == "uniform") {
    return PrimvarSpread::uniform;
  }
  if (interpolation == "vertex") {
    return PrimvarSpread::vertex;
  }
  if (interpolation == "varying" || interpolation == "faceVarying") {
    return PrimvarSpread::varying;
  }
  return std::nullopt;
}

// Single numbers go in x, with y, z and w set to zero. A lone scalar is accepted as a list of one.
std::optional<std::vector<glm::dvec4>> readValues(const Value* value, int components) {
  if (components != 1) {
    return readVectorArray(value, components);
  }
  std::optional<std::vector<double>> numbers = readNumberArray(value);
  if (!numbers) {
    if (const auto number = readNumber(value)) {
      numbers = std::vector<double>{*number};
    }
  }
  if (!numbers) {
    return std::nullopt;
  }
  std::vector<glm::dvec4> values;
  values.reserve(numbers->size());
  for (double number : *numbers) {
    values.emplace_back(number, 0.0, 0.0, 0.0);
  }
  return values;
}

}  // namespace

std::optional<PrimvarValues> readPrimvarValues(const StagePrim& prim, std::string_view name,
                                               int components, PrimvarSpread fallback) {
  const StageAttribute* attribute = prim.attribute(name);
  // Only an elementSize of 1 is read, meaning one value per element.
  if (attribute == nullptr || attribute->elementSize != 1) {
    return std::nullopt;
  }
  std::optional<std::vector<glm::dvec4>> values = readValues(attribute->value, components);
  const std::optional<PrimvarSpread> spread = spreadOf(attribute->interpolation, fallback);
  if (!values || values->empty() || !spread) {
    return std::nullopt;
  }
  PrimvarValues result;
  // The spread is decided from the unindexed values. For example, one value with indices [0, 0, 0]
  // is constant but holds three copies.
  result.spread = values->size() == 1 ? PrimvarSpread::constant : *spread;
  if (const auto indices = readIntArray(prim.value(std::string(name) + ":indices"))) {
    result.values.reserve(indices->size());
    for (const std::int64_t index : *indices) {
      // One out-of-range index rejects the whole primvar rather than skipping that entry.
      if (index < 0 || static_cast<std::uint64_t>(index) >= values->size()) {
        return std::nullopt;
      }
      result.values.push_back((*values)[static_cast<std::size_t>(index)]);
    }
  } else {
    result.values = std::move(*values);
  }
  // An authored but empty index list ends up here and counts as absent.
  if (result.values.empty()) {
    return std::nullopt;
  }
  return result;
}

bool DisplayColorPrimvars::varies() const {
  return (color && color->spread != PrimvarSpread::constant) ||
         (opacity && opacity->spread != PrimvarSpread::constant);
}

std::optional<sg::Color> DisplayColorPrimvars::constantColor() const {
  return varies() ? std::nullopt : firstColor();
}

std::optional<sg::Color> DisplayColorPrimvars::firstColor() const {
  if (!color && !opacity) {
    return std::nullopt;
  }
  // Missing colour counts as white and missing opacity as opaque. Only the RGB is converted to
  // sRGB; alpha stays linear and clamped.
  const glm::dvec3 rgb = color ? glm::dvec3(color->values.front()) : glm::dvec3(1.0);
  const double alpha = opacity ? std::clamp(opacity->values.front().x, 0.0, 1.0) : 1.0;
  return sg::Color{{srgbFromLinear(rgb.r), srgbFromLinear(rgb.g), srgbFromLinear(rgb.b), alpha}};
}

DisplayColorPrimvars readDisplayColorPrimvars(const StagePrim& prim) {
  return {readPrimvarValues(prim, "primvars:displayColor", 3, PrimvarSpread::constant),
          readPrimvarValues(prim, "primvars:displayOpacity", 1, PrimvarSpread::constant)};
}

std::vector<float> displayColorData(std::span<const glm::dvec4> colors,
                                    std::span<const glm::dvec4> opacities, std::size_t count) {
  // Prefilling with 1.0 gives white, opaque entries wherever a list is empty or shorter than
  // count.
  std::vector<float> rgba(4 * count, 1.0f);
  for (std::size_t v = 0; v < count; ++v) {
    if (v < colors.size()) {
      for (std::size_t k = 0; k < 3; ++k) {
        rgba[4 * v + k] = static_cast<float>(std::clamp(colors[v][static_cast<int>(k)], 0.0, 1.0));
      }
    }
    if (v < opacities.size()) {
      rgba[4 * v + 3] = static_cast<float>(std::clamp(opacities[v].x, 0.0, 1.0));
    }
  }
  return rgba;
}

}  // namespace orvanel::import::usd
