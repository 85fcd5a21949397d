/*
 * Validates and describes one group of indexed primitives. Each public constructor stores its
 * indices in one of three ways: owned, viewed in memory an owner keeps alive, or implied as 0 …
 * count − 1. It then calls checkIndexCount before recording the largest index, so a rejected
 * element never computes a maximum. primitiveCount relies on the counts that this check accepted.
 */
#include "platform/scene/geometry_element.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "platform/scene/scene_graph_error.h"

namespace orvanel::sg {

namespace {

std::string countText(std::size_t n) {
  return std::to_string(n);
}

}  // namespace

GeometryElement::GeometryElement(PrimitiveType type, std::vector<std::uint32_t> indices,
                                 std::vector<std::uint32_t> polygonVertexCounts)
    : type_(type),
      ownedIndices_(std::move(indices)),
      indices_(ownedIndices_),
      polygonVertexCounts_(std::move(polygonVertexCounts)) {
  checkIndexCount();
  // Checked after checkIndexCount, which reads vertex counts only for polygons; a triangle element
  // given {3} is refused here.
  if (type_ != PrimitiveType::polygon && !polygonVertexCounts_.empty()) {
    throw SceneGraphError("Only polygon elements take polygon vertex counts.");
  }
  findMaximumIndex();
}

GeometryElement::GeometryElement(PrimitiveType type, std::shared_ptr<const void> owner,
                                 std::span<const std::uint32_t> indices)
    : type_(type), owner_(std::move(owner)), indices_(indices) {
  if (type_ == PrimitiveType::polygon) {
    throw SceneGraphError("A polygon element needs its stored indices and vertex counts.");
  }
  checkIndexCount();
  findMaximumIndex();
}

void GeometryElement::findMaximumIndex() {
  // With no indices the maximum stays unset rather than 0.
  if (!indices_.empty()) {
    maximumIndex_ = *std::max_element(indices_.begin(), indices_.end());
  }
}

GeometryElement::GeometryElement(SequentialTag, PrimitiveType type, std::uint32_t count)
    : type_(type), sequentialCount_(count) {
  if (type_ == PrimitiveType::polygon) {
    throw SceneGraphError("A polygon element needs its stored indices and vertex counts.");
  }
  checkIndexCount();
  // A count of 6 gives maximum index 5; a count of 0 leaves it unset, as 0 − 1 would wrap to the
  // largest uint32.
  if (count > 0) {
    maximumIndex_ = count - 1;
  }
}

std::shared_ptr<GeometryElement> GeometryElement::makeSequential(PrimitiveType type,
                                                                 std::uint32_t count) {
  return std::shared_ptr<GeometryElement>(new GeometryElement(SequentialTag{}, type, count));
}

void GeometryElement::checkIndexCount() const {
  const std::size_t n = indexCount();
  switch (type_) {
    case PrimitiveType::triangles:
      if (n % 3 != 0) {
        throw SceneGraphError("A triangle element needs a multiple of 3 indices, not " +
                              countText(n) + ".");
      }
      break;
    case PrimitiveType::triangleStrip:
      // An empty strip is allowed; 1 or 2 indices make no triangle and are refused.
      if (n != 0 && n < 3) {
        throw SceneGraphError("A triangle strip needs at least 3 indices, not " + countText(n) +
                              ".");
      }
      break;
    case PrimitiveType::line:
      if (n % 2 != 0) {
        throw SceneGraphError("A line element needs an even number of indices, not " +
                              countText(n) + ".");
      }
      break;
    case PrimitiveType::point:
      break;
    case PrimitiveType::polygon: {
      // Summed in 64 bits so that many large counts cannot wrap; counts {3, 4} need exactly 7
      // indices.
      std::uint64_t sum = 0;
      for (std::uint32_t count : polygonVertexCounts_) {
        if (count < 3) {
          throw SceneGraphError("A polygon needs at least 3 vertices, not " + countText(count) +
                                ".");
        }
        sum += count;
      }
      if (sum != n) {
        throw SceneGraphError("Polygon vertex counts add up to " + std::to_string(sum) +
                              " but the element has " + countText(n) + " indices.");
      }
      break;
    }
  }
}

std::size_t GeometryElement::primitiveCount() const {
  const std::size_t n = indexCount();
  switch (type_) {
    case PrimitiveType::triangles:
      return n / 3;
    case PrimitiveType::triangleStrip:
      // A strip of 5 indices gives 3 triangles; fewer than 3 give none.
      return n >= 3 ? n - 2 : 0;
    case PrimitiveType::line:
      return n / 2;
    case PrimitiveType::point:
      return n;
    case PrimitiveType::polygon:
      return polygonVertexCounts_.size();
  }
  // Reached only by a value outside the enumeration.
  return 0;
}

}  // namespace orvanel::sg
