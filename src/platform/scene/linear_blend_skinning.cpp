/*
 * Deforms a geometry by linear blend skinning. For each vertex it blends the joint matrices by
 * normalised weights and maps the result into the drawing node's space. It then rewrites
 * positions, normals and tangents in copies of those sources. The copies are collected in source
 * order and handed to withSourcesReplaced, which gives each moved source a new one. When the
 * node's world transform has no finite inverse, the bind geometry comes back unchanged.
 */
#include "platform/scene/linear_blend_skinning.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvanel::sg {
namespace {

bool isFinite(const glm::dmat3& matrix) {
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      if (!std::isfinite(matrix[column][row])) {
        return false;
      }
    }
  }
  return true;
}

// The direction at unit length; one without length (or not finite) stays as it was.
glm::dvec3 unit(const glm::dvec3& direction, const glm::dvec3& fallback) {
  const double length = glm::length(direction);
  return std::isfinite(length) && length > 0.0 ? direction / length : fallback;
}

// The matrix that takes vertex `vertex` from bind space into the node's space, or nothing when
// it has no influence that counts.
std::optional<glm::dmat4> vertexMatrix(const SkinInfluences& influences, std::size_t vertex,
                                       std::span<const glm::dmat4> jointMatrices,
                                       const glm::dmat4& worldToNode) {
  // A vertex the influence table does not cover keeps its bind position.
  if (vertex >= influences.vertexCount()) {
    return std::nullopt;
  }
  glm::dmat4 sum(0.0);
  double total = 0.0;
  for (const SkinInfluence& influence : influences.of(vertex)) {
    const double weight = influence.weight;
    if (!(std::isfinite(weight) && weight > 0.0) || influence.joint >= jointMatrices.size()) {
      continue;
    }
    // Weights 0.2 and 0.6 give a total of 0.8, so after the division the two joints count 0.25 and
    // 0.75.
    sum += jointMatrices[influence.joint] * weight;
    total += weight;
  }
  if (total <= 0.0) {
    return std::nullopt;
  }
  return worldToNode * (sum / total);
}

// A source that moves with the skin, copied so that its vectors can be rewritten.
struct MovingSource {
  const GeometrySource* source;
  std::vector<float> data;

  // Vector v as a 3-vector, and written back from one.
  glm::dvec3 read(std::size_t v) const {
    // Sources with fewer than 3 components read the missing ones as 0 and write back only their
    // own. A fourth component, such as a tangent's, keeps its copied value.
    const int components = source->componentsPerVector();
    glm::dvec3 vector(0.0);
    for (int c = 0; c < std::min(components, 3); ++c) {
      vector[c] = data[v * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)];
    }
    return vector;
  }
  void write(std::size_t v, const glm::dvec3& vector) {
    const int components = source->componentsPerVector();
    for (int c = 0; c < std::min(components, 3); ++c) {
      data[v * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] =
          static_cast<float>(vector[c]);
    }
  }
};

}  // namespace

std::shared_ptr<Geometry> skinnedGeometry(const std::shared_ptr<Geometry>& bindGeometry,
                                          const SkinInfluences& influences,
                                          std::span<const glm::dmat4> jointMatrices,
                                          const glm::dmat4& nodeWorld) {
  const glm::dmat4 worldToNode = glm::inverse(nodeWorld);
  // Any non-finite entry means nodeWorld could not be inverted, so no vertex can be placed in its
  // space.
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      if (!std::isfinite(worldToNode[column][row])) {
        return bindGeometry;
      }
    }
  }
  std::vector<MovingSource> moving;
  for (const std::shared_ptr<GeometrySource>& source : bindGeometry->sources()) {
    const GeometrySemantic semantic = source->semantic();
    if (semantic == GeometrySemantic::vertex || semantic == GeometrySemantic::normal ||
        semantic == GeometrySemantic::tangent) {
      // Every vertex, normal and tangent source is copied, including several of one semantic.
      moving.push_back({source.get(), {source->data().begin(), source->data().end()}});
    }
  }
  for (std::size_t v = 0; v < bindGeometry->vertexCount(); ++v) {
    const std::optional<glm::dmat4> matrix =
        vertexMatrix(influences, v, jointMatrices, worldToNode);
    if (!matrix) {
      continue;
    }
    // The upper-left 3×3 block drops the translation, which directions must not receive.
    const glm::dmat3 direction(*matrix);
    // The inverse transpose keeps normals perpendicular to surfaces under non-uniform scale. When
    // the block is singular, the block itself is used instead.
    glm::dmat3 normalMatrix = glm::transpose(glm::inverse(direction));
    if (!isFinite(normalMatrix)) {
      normalMatrix = direction;
    }
    for (MovingSource& source : moving) {
      const glm::dvec3 value = source.read(v);
      switch (source.source->semantic()) {
        case GeometrySemantic::vertex:
          // Positions take w = 1 so that the translation applies.
          source.write(v, glm::dvec3(*matrix * glm::dvec4(value, 1.0)));
          break;
        case GeometrySemantic::normal:
          // A normal that collapses to zero length keeps its input value.
          source.write(v, unit(normalMatrix * value, value));
          break;
        default:  // tangents
          source.write(v, unit(direction * value, value));
          break;
      }
    }
  }
  // The cursor advances only on a match, so the callback must visit sources in the order sources()
  // listed them, the order in which moving was filled.
  auto next = moving.begin();
  return bindGeometry->withSourcesReplaced(
      [&](const GeometrySource& source) -> std::shared_ptr<GeometrySource> {
        if (next == moving.end() || next->source != &source) {
          return nullptr;
        }
        auto& move = *next++;
        // The moved vector becomes the new source's data without a further copy.
        return GeometrySource::make(source.semantic(), source.componentsPerVector(),
                                    std::move(move.data), source.setIndex());
      });
}

}  // namespace orvanel::sg
