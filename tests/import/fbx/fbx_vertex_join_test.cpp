/*
 * Tests FbxVertexJoin, which returns one index per vertex, reusing an earlier index when all
 * floats match bit for bit, and stores each attribute in its own column. add joins duplicates
 * while append always takes a new slot, and both throw once one vertex more than the limit would
 * be stored.
 */
#include "import/fbx/fbx_vertex_join.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvanel::import::fbx {
namespace {

using import::detail::VertexJoinTableError;

TEST(FbxVertexJoinTest, JoinsBitEqualVerticesAndKeepsEachAttributeInItsColumn) {
  // Position (3 floats) and UV (2): -0 and 0 stay apart, a NaN equals itself.
  FbxVertexJoin join({3, 2}, 1);
  const float nan = std::nanf("");
  const std::vector<std::vector<float>> vertices = {
      {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0},   {0, 0, 0, 0, 0},   {-0.0f, 0, 0, 0, 0},
      {0, 0, 0, 0, 1}, {nan, 0, 0, 0, 0}, {nan, 0, 0, 0, 0}, {1, 0, 0, 0, 0}};
  std::vector<std::uint32_t> indices;
  for (const std::vector<float>& vertex : vertices) {
    indices.push_back(join.add(vertex));
  }
  // -0 differs in bits from 0 and gets slot 2, the UV change gets 3, and both NaNs share slot 4.
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 0, 2, 3, 4, 4, 1}));
  EXPECT_EQ(join.vertexCount(), 5u);
  const std::vector<float> positions = join.takeColumn(0);
  ASSERT_EQ(positions.size(), 15u);
  // Slot 2 starts at position float 6 (2 × 3) and keeps its negative sign.
  EXPECT_TRUE(std::signbit(positions[6]));
  EXPECT_TRUE(std::isnan(positions[12]));
  EXPECT_EQ(join.takeColumn(1), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
}

TEST(FbxVertexJoinTest, AGeometryOfMoreVerticesThanTheLimitFailsEitherWay) {
  FbxVertexJoin joined({1}, 0, 2);
  EXPECT_EQ(joined.add(std::vector<float>{1}), 0u);
  EXPECT_EQ(joined.add(std::vector<float>{2}), 1u);
  EXPECT_EQ(joined.add(std::vector<float>{1}), 0u);
  // The repeated 1 reused slot 0, so only this third distinct value exceeds the limit of two.
  EXPECT_THROW(joined.add(std::vector<float>{3}), VertexJoinTableError);

  FbxVertexJoin appended({1}, 0, 2);
  appended.append(std::vector<float>{1});
  appended.append(std::vector<float>{1});
  // append never joins, so the third identical vertex is a third slot and fails.
  EXPECT_THROW(appended.append(std::vector<float>{1}), VertexJoinTableError);
}

}  // namespace
}  // namespace orvanel::import::fbx
