/*
 * Applies weighted morph-target offsets to a base geometry's positions, normals and tangents.
 * movedSources pairs the first source of each of those semantics with every target that has a
 * finite non-zero weight and a matching source of the same vector count. blended adds the weighted
 * offsets to a copy of the base floats and renormalises directions. morphedGeometry swaps the
 * results in by source order, and morphedGeometryFloats sizes the same work without doing it.
 */
#include "platform/scene/morph_target_blending.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>

namespace orvanel::sg {
namespace {

bool moves(GeometrySemantic semantic) {
  return semantic == GeometrySemantic::vertex || semantic == GeometrySemantic::normal ||
         semantic == GeometrySemantic::tangent;
}

// One weighted offset source a target adds to the base source of the same semantic.
struct WeightedOffsets {
  const GeometrySource* offsets;
  double weight;
};

// The offsets each moving base source receives, in the order of `base`'s sources; a base source
// without any is left out.
struct MovedSource {
  const GeometrySource* base;
  std::vector<WeightedOffsets> offsets;
};

std::vector<MovedSource> movedSources(const Geometry& base, const Morpher& morpher) {
  std::vector<MovedSource> moved;
  for (const std::shared_ptr<GeometrySource>& source : base.sources()) {
    // Only the first source of each moving semantic is morphed; later sources of that semantic
    // stay as they are.
    if (!moves(source->semantic()) || base.firstSource(source->semantic()) != source) {
      continue;
    }
    MovedSource entry{source.get(), {}};
    // Targets and weights are paired by position, up to the shorter list.
    for (std::size_t t = 0; t < morpher.targets.size() && t < morpher.weights.size(); ++t) {
      const double weight = morpher.weights[t];
      if (weight == 0.0 || !std::isfinite(weight) || !morpher.targets[t]) {
        continue;
      }
      const std::shared_ptr<GeometrySource> offsets =
          morpher.targets[t]->firstSource(source->semantic());
      // A target that lacks the semantic, or whose source differs in vector count, is passed over
      // for that semantic only.
      if (offsets && offsets->vectorCount() == source->vectorCount()) {
        entry.offsets.push_back({offsets.get(), weight});
      }
    }
    if (!entry.offsets.empty()) {
      moved.push_back(std::move(entry));
    }
  }
  return moved;
}

// The direction at unit length; one without length (or not finite) falls back to `fallback`.
glm::dvec3 unit(const glm::dvec3& direction, const glm::dvec3& fallback) {
  const double length = glm::length(direction);
  return std::isfinite(length) && length > 0.0 ? direction / length : fallback;
}

glm::dvec3 read3(std::span<const float> vector) {
  glm::dvec3 value(0.0);
  for (std::size_t c = 0; c < std::min<std::size_t>(vector.size(), 3); ++c) {
    value[static_cast<int>(c)] = vector[c];
  }
  return value;
}

std::vector<float> blended(const MovedSource& moved) {
  const GeometrySource& base = *moved.base;
  const auto components = static_cast<std::size_t>(base.componentsPerVector());
  // Starting from a copy keeps components past the third unchanged.
  std::vector<float> data(base.data().begin(), base.data().end());
  for (std::size_t v = 0; v < base.vectorCount(); ++v) {
    const glm::dvec3 original = read3(base.vector(v));
    glm::dvec3 value = original;
    for (const WeightedOffsets& offsets : moved.offsets) {
      // Position (1, 0, 0) with offset (0, 2, 0) at weight 0.5 becomes (1, 1, 0).
      value += offsets.weight * read3(offsets.offsets->vector(v));
    }
    if (base.semantic() != GeometrySemantic::vertex) {
      // Normals and tangents return to unit length; one that sums to zero keeps its base value.
      value = unit(value, original);
    }
    for (std::size_t c = 0; c < std::min<std::size_t>(components, 3); ++c) {
      data[v * components + c] = static_cast<float>(value[static_cast<int>(c)]);
    }
  }
  return data;
}

}  // namespace

std::shared_ptr<Geometry> morphedGeometry(const std::shared_ptr<Geometry>& base,
                                          const Morpher& morpher) {
  const std::vector<MovedSource> moved = movedSources(*base, morpher);
  if (moved.empty()) {
    // With nothing to blend, the same geometry object is returned rather than a copy.
    return base;
  }
  auto next = moved.begin();
  return base->withSourcesReplaced(
      [&](const GeometrySource& source) -> std::shared_ptr<GeometrySource> {
        // Sources are matched by address in the order of moved, which follows the order of base's
        // sources.
        if (next == moved.end() || next->base != &source) {
          return nullptr;
        }
        const MovedSource& move = *next++;
        return GeometrySource::make(source.semantic(), source.componentsPerVector(), blended(move),
                                    source.setIndex());
      });
}

std::uint64_t morphedGeometryFloats(const Geometry& base, const Morpher& morpher) {
  std::uint64_t floats = 0;
  for (const MovedSource& moved : movedSources(base, morpher)) {
    // Counts the floats blended would read: each moved base source plus every offset source added
    // to it, summed in 64 bits.
    floats += moved.base->data().size();
    for (const WeightedOffsets& offsets : moved.offsets) {
      floats += offsets.offsets->data().size();
    }
  }
  return floats;
}

}  // namespace orvanel::sg
