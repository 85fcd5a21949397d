#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace orvanel::sg {

/// How the indices of a geometry element form primitives.
enum class PrimitiveType {
  triangles,
  triangleStrip,
  line,
  point,
  polygon,
};

/// One group of primitives of a geometry, drawn with one material: 32-bit indices into the
/// geometry's sources. The indices never change after construction, so copies of a geometry
/// share the element. Points carry a size and limits of their on-screen radius.
class GeometryElement {
 public:
  /// Triangles take 3 indices each, a strip n ≥ 3 (n − 2 triangles), lines 2 each, points 1
  /// each. Polygons take `polygonVertexCounts` (one count ≥ 3 per polygon, summing to the number
  /// of indices); other types take none. Throws `SceneGraphError` when the indices do not make
  /// whole primitives.
  GeometryElement(PrimitiveType type, std::vector<std::uint32_t> indices,
                  std::vector<std::uint32_t> polygonVertexCounts = {});

  /// An element whose indices lie in memory kept alive by `owner` (such as a model file's bytes
  /// that the loader holds), read there without a copy. Throws `SceneGraphError` as the
  /// constructor above does; polygons are refused, as they need vertex counts.
  GeometryElement(PrimitiveType type, std::shared_ptr<const void> owner,
                  std::span<const std::uint32_t> indices);

  static std::shared_ptr<GeometryElement> make(
      PrimitiveType type, std::vector<std::uint32_t> indices,
      std::vector<std::uint32_t> polygonVertexCounts = {}) {
    return std::make_shared<GeometryElement>(type, std::move(indices),
                                             std::move(polygonVertexCounts));
  }

  /// An element whose indices are 0, 1, …, `count` − 1, held as their count rather than stored:
  /// the geometry's vertices taken in order, as in a triangle soup where every triangle has
  /// vertices of its own. Throws `SceneGraphError` as the constructor does; polygons need
  /// stored counts and are refused.
  static std::shared_ptr<GeometryElement> makeSequential(PrimitiveType type, std::uint32_t count);

  GeometryElement(const GeometryElement&) = delete;
  GeometryElement& operator=(const GeometryElement&) = delete;

  PrimitiveType primitiveType() const { return type_; }
  /// The stored indices; empty for a sequential element, whose indices are implied.
  std::span<const std::uint32_t> indices() const { return indices_; }
  /// Whether the indices are 0, 1, …, indexCount() − 1 without being stored.
  bool isSequential() const { return sequentialCount_.has_value(); }
  /// The number of indices, stored or implied.
  std::size_t indexCount() const { return sequentialCount_ ? *sequentialCount_ : indices_.size(); }
  /// Per polygon, its number of indices (polygon elements only; empty otherwise).
  std::span<const std::uint32_t> polygonVertexCounts() const { return polygonVertexCounts_; }
  /// Triangles, strip triangles, lines, points or polygons in this element.
  std::size_t primitiveCount() const;
  /// The largest index, or nothing for an element without indices.
  std::optional<std::uint32_t> maximumIndex() const { return maximumIndex_; }

  /// Point size in pixels (point elements), and the limits of the on-screen point radius.
  double pointSize() const { return pointSize_; }
  void setPointSize(double size) { pointSize_ = size; }
  /// Whether the point size is a diameter in the node's own units instead of pixels: such points
  /// are drawn round, smaller the farther away they are, within the radius limits.
  bool pointSizeIsInSceneUnits() const { return pointSizeIsInSceneUnits_; }
  void setPointSizeIsInSceneUnits(bool inSceneUnits) { pointSizeIsInSceneUnits_ = inSceneUnits; }
  double minimumPointScreenSpaceRadius() const { return minimumPointScreenSpaceRadius_; }
  void setMinimumPointScreenSpaceRadius(double r) { minimumPointScreenSpaceRadius_ = r; }
  double maximumPointScreenSpaceRadius() const { return maximumPointScreenSpaceRadius_; }
  void setMaximumPointScreenSpaceRadius(double r) { maximumPointScreenSpaceRadius_ = r; }

 private:
  struct SequentialTag {};
  GeometryElement(SequentialTag, PrimitiveType type, std::uint32_t count);
  // Refuses index counts that make no whole primitives.
  void checkIndexCount() const;

  // Sets the largest index from the indices.
  void findMaximumIndex();

  PrimitiveType type_;
  // The indices, in `ownedIndices_` or in the memory `owner_` keeps alive.
  std::vector<std::uint32_t> ownedIndices_;
  std::shared_ptr<const void> owner_;
  std::span<const std::uint32_t> indices_;
  std::optional<std::uint32_t> sequentialCount_;
  std::vector<std::uint32_t> polygonVertexCounts_;
  std::optional<std::uint32_t> maximumIndex_;
  double pointSize_ = 1.0;
  double minimumPointScreenSpaceRadius_ = 0.0;
  double maximumPointScreenSpaceRadius_ = 1.0;
  bool pointSizeIsInSceneUnits_ = false;
};

}  // namespace orvanel::sg
