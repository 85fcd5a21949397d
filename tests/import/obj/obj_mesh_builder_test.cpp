#include "import/obj/obj_mesh_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace orvanel::import::obj::detail {
namespace {

// Position and normal values by number; several numbers name equal values, so corners of other
// numbers must still be joined by value.
struct Values {
  std::vector<float> positions;
  std::vector<float> normals;
};

Values valuesOf(std::size_t count) {
  Values values;
  for (std::size_t i = 0; i < count; ++i) {
    const auto p = static_cast<float>(i % 997);
    values.positions.insert(values.positions.end(), {p, p * 0.5f, 1.0f});
    const auto n = static_cast<float>(i % 3);
    values.normals.insert(values.normals.end(), {n, 1.0f, 0.0f});
  }
  return values;
}

TEST(ObjMeshBuilderTest, GivesTheVerticesOfAJoinByValueWhereverTheCornersPointInTheFile) {
  // Corners that walk forward with repeats, jump far ahead and back below the first corner's
  // position: the builder's shortcut by numbers must give the vertices a plain join by value of
  // every corner gives, in the same order.
  constexpr std::size_t kPositions = 200000;
  const Values values = valuesOf(kPositions);
  // Position and normal numbers of each corner.
  std::vector<std::pair<std::size_t, std::size_t>> corners;
  for (std::size_t i = 0; i < 40000; ++i) {
    std::size_t position = 5000 + i / 3;
    if (i % 97 == 0) {
      position = (i * 7919) % kPositions;  // far ahead or below the start
    }
    corners.emplace_back(position, (position + i % 2) % kPositions);
  }
  ObjMeshBuilder builder(false);
  std::map<std::array<float, 6>, std::uint32_t> byValue;
  for (const auto& [positionNumber, normalNumber] : corners) {
    const float* position = &values.positions[positionNumber * 3];
    const float* normal = &values.normals[normalNumber * 3];
    const std::array<float, 6> key{position[0], position[1], position[2],
                                   normal[0],   normal[1],   normal[2]};
    const auto expected = byValue.emplace(key, static_cast<std::uint32_t>(byValue.size()));
    const float texcoord[3] = {0, 0, 0};
    ASSERT_EQ(builder.addCorner(positionNumber, position, normal, texcoord),
              expected.first->second);
  }
  ASSERT_EQ(builder.vertexCount(), byValue.size());
  for (const auto& [key, vertex] : byValue) {
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(builder.positions()[vertex * 3 + i], key[i]);
      EXPECT_EQ(builder.normals()[vertex * 3 + i], key[3 + i]);
    }
  }
}

TEST(ObjMeshBuilderTest, AMeshOfMoreVerticesThanTheLimitFails) {
  const Values values = valuesOf(4);
  ObjMeshBuilder builder(true, 2);
  const auto add = [&](std::size_t position, const float* uv) {
    return builder.addCorner(position, &values.positions[position * 3],
                             &values.normals[position * 3], uv);
  };
  const float uv0[3] = {0, 0, 0}, uv1[3] = {0, 1, 0};
  EXPECT_EQ(add(0, uv0), 0u);
  EXPECT_EQ(add(1, uv0), 1u);
  EXPECT_EQ(add(0, uv0), 0u);
  EXPECT_THROW(add(0, uv1), import::detail::VertexJoinTableError);
}

}  // namespace
}  // namespace orvanel::import::obj::detail
