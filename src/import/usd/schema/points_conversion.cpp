/*
 * Turns a Points prim into a geometry with one position source, an optional per-point colour
 * source and one or more point elements. Elements are split by width: each distinct usable width
 * gets its own element, and if there are more than sixteen, widths are grouped by their log ratio
 * to the smallest. Widths come from "widths" or "primvars:widths", and colours from the display
 * colour primvars. A width that is missing, zero, negative or not finite gives points a fixed
 * pixel size.
 */
#include "import/usd/schema/points_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "import/usd/schema/primvar_values.h"
#include "import/usd/schema/value_reading.h"

namespace orvanel::import::usd {
namespace {

// Points of more different widths than this are grouped into this many elements.
constexpr std::size_t kMaximumWidthGroups = 16;

// Widths failing this test are stored under the key 0.0, which no usable width can equal.
bool usableWidth(double width) {
  return std::isfinite(width) && width > 0.0;
}

std::shared_ptr<sg::GeometryElement> pointElement(std::vector<std::uint32_t> indices,
                                                  std::uint32_t count, double width) {
  // Empty indices mean the element covers every point in order, from 0 to count - 1.
  auto element = indices.empty()
                     ? sg::GeometryElement::makeSequential(sg::PrimitiveType::point, count)
                     : sg::GeometryElement::make(sg::PrimitiveType::point, std::move(indices));
  // Usable widths are sizes in scene units, with the on-screen radius clamped. Other widths get a
  // fixed pixel diameter whose largest radius is half of it, so those points stay that size.
  if (usableWidth(width)) {
    element->setPointSize(width);
    element->setPointSizeIsInSceneUnits(true);
    element->setMinimumPointScreenSpaceRadius(kMinimumPointRadius);
    element->setMaximumPointScreenSpaceRadius(kMaximumPointRadius);
  } else {
    element->setPointSize(kDefaultPointDiameter);
    element->setMaximumPointScreenSpaceRadius(kDefaultPointDiameter / 2.0);
  }
  return element;
}

// The elements of `count` points of the given widths (one per point): one per width, or per
// group of similar widths (evenly spaced by ratio, each drawn at its middle width) when there
// are many; points without a usable width form an element of the fixed size.
std::vector<std::shared_ptr<sg::GeometryElement>> elementsByWidth(
    std::span<const glm::dvec4> widths, std::uint32_t count) {
  // The map is ordered by width, so the 0.0 key for unusable widths, if present, comes first. Each
  // list holds point indices in ascending order.
  std::map<double, std::vector<std::uint32_t>> byWidth;
  for (std::uint32_t i = 0; i < count; ++i) {
    const double width = widths[i].x;
    byWidth[usableWidth(width) ? width : 0.0].push_back(i);
  }
  if (byWidth.size() == 1) {
    // Only one distinct width, possibly the 0.0 key, which gives the fixed size. The element needs
    // no index list.
    return {pointElement({}, count, byWidth.begin()->first)};
  }
  std::vector<std::shared_ptr<sg::GeometryElement>> elements;
  // Up to sixteen keys, the 0.0 key included, give one element each.
  if (byWidth.size() <= kMaximumWidthGroups) {
    for (auto& [width, indices] : byWidth) {
      elements.push_back(pointElement(std::move(indices), count, width));
    }
    return elements;
  }
  // There are more than sixteen keys and at most one of them is 0.0, so at least sixteen usable
  // widths follow this entry.
  auto usable = byWidth.upper_bound(0.0);
  const double smallest = usable->first;
  const double ratio = std::log(byWidth.rbegin()->first / smallest);
  std::vector<std::vector<std::uint32_t>> groups(kMaximumWidthGroups);
  for (auto entry = usable; entry != byWidth.end(); ++entry) {
    // Position is 0 for the smallest width and 1 for the largest. Example: smallest 1 and largest
    // 16 give a ratio of log 16. Width 4 then has position 0.5, which lands in group 8, and width
    // 16 gives 16, which is capped to group 15.
    const double position = ratio > 0.0 ? std::log(entry->first / smallest) / ratio : 0.0;
    const auto group =
        std::min(kMaximumWidthGroups - 1, static_cast<std::size_t>(position * kMaximumWidthGroups));
    groups[group].insert(groups[group].end(), entry->second.begin(), entry->second.end());
  }
  if (usable != byWidth.begin()) {
    elements.push_back(pointElement(std::move(byWidth.begin()->second), count, 0.0));
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!groups[g].empty()) {
      // Groups are merged from several width entries, so their indices interleave. Sorting puts
      // them back in ascending point order.
      std::sort(groups[g].begin(), groups[g].end());
      // Each group is drawn at the width at the log midpoint of its band. In the example above,
      // group 8 is drawn at 16^(8.5/16), about 4.36.
      const double middle = (static_cast<double>(g) + 0.5) / kMaximumWidthGroups;
      elements.push_back(
          pointElement(std::move(groups[g]), count, smallest * std::exp(ratio * middle)));
    }
  }
  return elements;
}

}  // namespace

std::optional<ConvertedPrimitives> convertPoints(const StagePrim& points, bool useDisplayColors) {
  std::vector<Vec3f> positionStorage;
  const auto positions = readVec3fArray(points.value("points"), positionStorage);
  // Indices are 32-bit, so the point count must stay below the largest uint32 value.
  if (!positions || positions->empty() ||
      positions->size() >= std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  const auto count = static_cast<std::uint32_t>(positions->size());
  std::vector<float> positionData;
  positionData.reserve(3 * positions->size());
  for (const Vec3f& p : *positions) {
    positionData.insert(positionData.end(), p.values.begin(), p.values.end());
  }
  std::vector<std::shared_ptr<sg::GeometrySource>> sources{
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positionData))};

  // Per-point values, or one for all; a list too short for the points counts as absent.
  auto perPoint = [count](const std::optional<PrimvarValues>& primvar) -> std::vector<glm::dvec4> {
    // readPrimvarValues never returns an empty list, so front() always has a value.
    if (!primvar || primvar->spread == PrimvarSpread::constant) {
      return primvar ? std::vector<glm::dvec4>(count, primvar->values.front())
                     : std::vector<glm::dvec4>{};
    }
    return primvar->values.size() >= count ? primvar->values : std::vector<glm::dvec4>{};
  };
  std::optional<PrimvarValues> widths =
      readPrimvarValues(points, "widths", 1, PrimvarSpread::vertex);
  if (!widths) {
    widths = readPrimvarValues(points, "primvars:widths", 1, PrimvarSpread::vertex);
  }
  // Non-constant widths that are too short give an empty list, as do absent widths. Either way the
  // points get one element of the fixed size.
  const std::vector<glm::dvec4> pointWidths = widths && widths->spread != PrimvarSpread::constant
                                                  ? perPoint(widths)
                                                  : std::vector<glm::dvec4>{};
  // Widths that are missing or not constant leave this at 0.0, which counts as unusable.
  const double sharedWidth =
      widths && widths->spread == PrimvarSpread::constant ? widths->values.front().x : 0.0;

  ConvertedPrimitives result;
  const DisplayColorPrimvars display = readDisplayColorPrimvars(points);
  // constantColor is empty when either primvar varies, so a single colour is reported only when
  // there is one.
  result.displayColor = display.constantColor();
  if (useDisplayColors && display.varies()) {
    sources.push_back(sg::GeometrySource::make(
        sg::GeometrySemantic::color, 4,
        displayColorData(perPoint(display.color), perPoint(display.opacity), count)));
  }
  result.geometry = sg::Geometry::make(
      std::move(sources), pointWidths.empty() ? std::vector{pointElement({}, count, sharedWidth)}
                                              : elementsByWidth(pointWidths, count));
  result.geometry->name = points.name;
  return result;
}

}  // namespace orvanel::import::usd
