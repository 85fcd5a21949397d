#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/material.h"

namespace orvanel::import::obj::detail {

/// The number Assimp's OBJ importer reads from a word of a vertex statement, by Assimp's own
/// text-to-float routine (which does not always round to nearest, so the same routine is the
/// only way to get the same bits). Nothing when that routine refuses the word (the importer
/// then fails the whole file).
std::optional<float> objImporterNumber(std::string_view word);

/// Whether Assimp's OBJ importer counts `word` as a number of a vertex statement: it starts
/// with a digit or a sign, or spells "nan" or "inf" in any case.
bool objImporterCountsAsNumber(std::string_view word);

/// A texture coordinate as written (u, v, w) the way the importer gives it to a vertex: v
/// flipped for images whose first row is the top one, in single precision.
inline std::array<float, 3> objImporterTexcoord(const float* stated) {
  return {stated[0], 1.0f - stated[1], stated[2]};
}

/// The corner (0 to 3) from which Assimp's triangulation fans the quadrilateral with corners
/// a, b, c, d (three floats each): the first corner whose two angles towards the opposite
/// corner add up to more than pi (the concave corner), else 0. Computed with Assimp's own
/// vector type so that the choice matches bit for bit.
unsigned objQuadFanCorner(const float* a, const float* b, const float* c, const float* d);

/// The materials Assimp's OBJ importer makes for the material names `names` when it reads no
/// material library (each with the importer's defaults), converted as the general road
/// converts them.
std::vector<std::shared_ptr<sg::Material>> objImporterDefaultMaterials(
    const std::vector<std::string>& names);

}  // namespace orvanel::import::obj::detail
