#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/scene/geometry_element.h"
#include "platform/scene/geometry_source.h"

namespace orvanel::import::scn::detail {

/// How an archived geometry source lays out its vectors in its data.
struct SourceLayout {
  std::uint64_t vectorCount = 0;
  std::uint64_t componentsPerVector = 3;
  std::uint64_t bytesPerComponent = 4;
  bool floatComponents = true;
  std::uint64_t dataOffset = 0;
  /// Bytes from one vector to the next; 0 means tightly packed.
  std::uint64_t dataStride = 0;
};

/// The vectors of a source as floats: float components of 2 (half), 4 or 8 bytes; integer
/// components of 1, 2, 4 or 8 bytes, read as unsigned fractions of their range for colours and
/// bone weights, as unsigned whole numbers for bone indices and as signed whole numbers for the
/// rest. Throws ArchiveProblem when the layout is impossible or reaches past the data.
std::vector<float> decodeSourceVectors(std::span<const std::uint8_t> data,
                                       const SourceLayout& layout, sg::GeometrySemantic semantic);

/// How an archived geometry element stores its indices.
struct ElementLayout {
  std::uint64_t primitiveType = 0;
  /// Nothing: as many primitives as the data holds (not for polygons).
  std::optional<std::uint64_t> primitiveCount;
  std::uint64_t bytesPerIndex = 2;
};

/// A decoded element: its primitive type, indices and (polygons) the vertex count of each
/// polygon, which the archive stores before the indices.
struct DecodedElement {
  sg::PrimitiveType type = sg::PrimitiveType::triangles;
  std::vector<std::uint32_t> indices;
  std::vector<std::uint32_t> polygonVertexCounts;
};

/// Reads an element's indices (1, 2 or 4 bytes each, little-endian). Throws ArchiveProblem for an
/// unknown primitive type or index size, a polygon of fewer than three vertices, or data too
/// short for the stated primitives.
DecodedElement decodeElementIndices(std::span<const std::uint8_t> data,
                                    const ElementLayout& layout);

}  // namespace orvanel::import::scn::detail
