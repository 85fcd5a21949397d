#include "import/common/vertex_join_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orvanel::import::detail {
namespace {

// Joins `values` through a table whose hash is `hash` of the value (a constant one makes every
// lookup probe past all earlier vertices), keeping the first of each value; answers each value's
// vertex.
template <typename Hash>
std::vector<std::uint32_t> join(const std::vector<int>& values, Hash hash, std::vector<int>& kept,
                                std::uint64_t mostVertices = VertexJoinTable::kMostVertices) {
  VertexJoinTable table(0, mostVertices);
  std::vector<std::uint32_t> vertices;
  for (const int value : values) {
    const VertexJoinTable::Found found = table.findOrAdd(
        hash(value), [&](std::uint32_t vertex) { return kept[vertex] == value; },
        [&](std::uint32_t vertex) { return hash(kept[vertex]); });
    if (found.added) {
      EXPECT_EQ(found.vertex, kept.size());
      kept.push_back(value);
    }
    vertices.push_back(found.vertex);
  }
  EXPECT_EQ(table.vertexCount(), kept.size());
  return vertices;
}

TEST(VertexJoinTableTest, NumbersEqualVerticesAlikeInFirstOccurrenceOrderThroughGrowth) {
  // 300 distinct values, each met three times, out of order: the slots grow from 16 several
  // times with vertices already entered.
  std::vector<int> values;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 300; ++i) {
      values.push_back((i * 7 + round * 101) % 300);
    }
  }
  const auto spread = [](int value) { return std::uint64_t(value) * 0x9e3779b97f4a7c15ull; };
  const auto constant = [](int) { return std::uint64_t{5}; };
  for (const bool colliding : {false, true}) {
    std::vector<int> kept;
    const std::vector<std::uint32_t> vertices =
        colliding ? join(values, constant, kept) : join(values, spread, kept);
    ASSERT_EQ(kept.size(), 300u) << colliding;
    for (std::size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(kept[vertices[i]], values[i]) << colliding << " " << i;
    }
    for (std::size_t i = 0; i < 300; ++i) {
      EXPECT_EQ(kept[i], values[i]) << colliding;  // the first round holds every value once
    }
  }
}

TEST(VertexJoinTableTest, RefusesTheVertexBeyondItsLimitButStillFindsKnownOnes) {
  const auto hash = [](int value) { return std::uint64_t(value); };
  std::vector<int> kept;
  EXPECT_EQ(join({1, 2, 1, 2, 2}, hash, kept, 2), (std::vector<std::uint32_t>{0, 1, 0, 1, 1}));
  kept.clear();
  EXPECT_THROW(join({1, 2, 1, 3}, hash, kept, 2), VertexJoinTableError);

  VertexJoinTable unjoined(0, 1);
  EXPECT_EQ(unjoined.addWithoutJoin(), 0u);
  try {
    unjoined.addWithoutJoin();
    FAIL() << "a second vertex was numbered";
  } catch (const VertexJoinTableError& error) {
    EXPECT_EQ(error.description(),
              "The model has a mesh of more than 1 distinct vertices, more than 32-bit vertex "
              "indices can number; it is not loaded.");
  }
}

}  // namespace
}  // namespace orvanel::import::detail
