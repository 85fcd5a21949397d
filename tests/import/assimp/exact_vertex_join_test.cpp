/*
 * Checks joinBitIdenticalVertices, which merges the vertices of an aiMesh whose position and
 * normal match bit for bit and renumbers the faces to the kept vertices. fill builds a mesh from
 * position/normal pairs and index lists, the join runs on it, and facesOf reads the faces back as
 * vectors to compare. The cases cover joins in first-occurrence order, vertices kept apart by
 * their normal or by the sign of zero, a large soup, a mesh with a bone left unchanged, and a cap
 * on kept vertices that throws.
 */
#include "import/assimp/exact_vertex_join.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <assimp/mesh.h>

namespace orvanel::import::assimp::detail {
namespace {

// One vertex as the join compares it: two vertices merge only when both fields match.
struct Vertex {
  aiVector3D position;
  aiVector3D normal;
};

// A mesh of the given vertices (with normals) and triangles.
void fill(aiMesh& mesh, const std::vector<Vertex>& vertices,
          const std::vector<std::vector<unsigned>>& faces) {
  // The arrays are allocated with new[] and handed to the aiMesh, whose destructor releases them
  // when the test's mesh leaves scope.
  mesh.mNumVertices = static_cast<unsigned>(vertices.size());
  mesh.mVertices = new aiVector3D[vertices.size()];
  mesh.mNormals = new aiVector3D[vertices.size()];
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    mesh.mVertices[i] = vertices[i].position;
    mesh.mNormals[i] = vertices[i].normal;
  }
  mesh.mNumFaces = static_cast<unsigned>(faces.size());
  mesh.mFaces = new aiFace[faces.size()];
  for (std::size_t f = 0; f < faces.size(); ++f) {
    mesh.mFaces[f].mNumIndices = static_cast<unsigned>(faces[f].size());
    mesh.mFaces[f].mIndices = new unsigned[faces[f].size()];
    std::copy(faces[f].begin(), faces[f].end(), mesh.mFaces[f].mIndices);
  }
}

// Copies each face's indices into a vector so that a whole mesh's faces can be compared with ==
// against a case's expected lists.
std::vector<std::vector<unsigned>> facesOf(const aiMesh& mesh) {
  std::vector<std::vector<unsigned>> faces;
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    faces.emplace_back(mesh.mFaces[f].mIndices,
                       mesh.mFaces[f].mIndices + mesh.mFaces[f].mNumIndices);
  }
  return faces;
}

const aiVector3D kUp(0, 0, 1);
const aiVector3D kDown(0, 0, -1);

TEST(ExactVertexJoinTest, JoinsEqualVerticesInFirstOccurrenceOrder) {
  struct Case {
    const char* name;
    std::vector<Vertex> vertices;
    std::vector<std::vector<unsigned>> faces;
    std::vector<Vertex> joined;
    std::vector<std::vector<unsigned>> joinedFaces;
  };
  const Vertex a{{0, 0, 0}, kUp}, b{{1, 0, 0}, kUp}, c{{0, 1, 0}, kUp}, d{{1, 1, 0}, kUp};
  // In the first case, soup vertices 3 (b) and 5 (c) map back to 1 and 2, while 4 (d) is new and
  // becomes 3, so the second face {3, 4, 5} turns into {1, 3, 2}.
  const Case cases[] = {
      {"two triangles of a soup sharing an edge",
       {a, b, c, b, d, c},
       {{0, 1, 2}, {3, 4, 5}},
       {a, b, c, d},
       {{0, 1, 2}, {1, 3, 2}}},
      {"same position, other normal",
       {a, b, c, {{0, 0, 0}, kDown}, c, b},
       {{0, 1, 2}, {3, 4, 5}},
       {a, b, c, {{0, 0, 0}, kDown}},
       {{0, 1, 2}, {3, 2, 1}}},
      {"equal values of other bits (negative zero) stay apart",
       {a, b, c, {{-0.0f, 0, 0}, kUp}, b, c},
       {{0, 1, 2}, {3, 4, 5}},
       {a, b, c, {{-0.0f, 0, 0}, kUp}},
       {{0, 1, 2}, {3, 1, 2}}},
      {"nothing to join", {a, b, c}, {{0, 1, 2}}, {a, b, c}, {{0, 1, 2}}},
  };
  for (const Case& c : cases) {
    aiMesh mesh;
    fill(mesh, c.vertices, c.faces);
    joinBitIdenticalVertices(mesh);
    ASSERT_EQ(mesh.mNumVertices, c.joined.size()) << c.name;
    for (std::size_t i = 0; i < c.joined.size(); ++i) {
      EXPECT_EQ(mesh.mVertices[i], c.joined[i].position) << c.name << " " << i;
      EXPECT_EQ(mesh.mNormals[i], c.joined[i].normal) << c.name << " " << i;
      // aiVector3D equality compares floats, and -0.0f == 0.0f, so only the sign bit shows that
      // the negative-zero vertex kept its own bits.
      EXPECT_EQ(std::signbit(mesh.mVertices[i].x), std::signbit(c.joined[i].position.x))
          << c.name << " " << i;
    }
    EXPECT_EQ(facesOf(mesh), c.joinedFaces) << c.name;
  }
}

TEST(ExactVertexJoinTest, JoinsALargeSoupAsItsGridAndLeavesSkinnedMeshesAlone) {
  // A 100 x 100 grid of quads written as a soup of 6 vertices per quad: the table grows several
  // times on the way.
  constexpr unsigned kSide = 100;
  std::vector<Vertex> vertices;
  std::vector<std::vector<unsigned>> faces;
  const auto corner = [](unsigned x, unsigned y) {
    return Vertex{{static_cast<float>(x), static_cast<float>(y), 0}, kUp};
  };
  for (unsigned y = 0; y < kSide; ++y) {
    for (unsigned x = 0; x < kSide; ++x) {
      const unsigned first = static_cast<unsigned>(vertices.size());
      for (const Vertex& v : {corner(x, y), corner(x + 1, y), corner(x, y + 1), corner(x + 1, y),
                              corner(x + 1, y + 1), corner(x, y + 1)}) {
        vertices.push_back(v);
      }
      faces.push_back({first, first + 1, first + 2});
      faces.push_back({first + 3, first + 4, first + 5});
    }
  }
  aiMesh mesh;
  fill(mesh, vertices, faces);
  joinBitIdenticalVertices(mesh);
  // The soup has 6 × 100 × 100 = 60000 vertices, which join into the 101 × 101 = 10201 grid
  // corners.
  EXPECT_EQ(mesh.mNumVertices, (kSide + 1) * (kSide + 1));
  // Every corner of every face must still land on the position it had before the join, which shows
  // that the renumbering kept the shape.
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    for (unsigned i = 0; i < 3; ++i) {
      const aiVector3D& position = mesh.mVertices[mesh.mFaces[f].mIndices[i]];
      EXPECT_EQ(position, vertices[faces[f][i]].position) << f;
    }
  }

  aiMesh skinned;
  fill(skinned, vertices, faces);
  // With a bone present the join changes nothing: all 60000 vertices and the original face indices
  // remain.
  skinned.mNumBones = 1;
  skinned.mBones = new aiBone* [1] { new aiBone() };
  joinBitIdenticalVertices(skinned);
  EXPECT_EQ(skinned.mNumVertices, vertices.size());
  EXPECT_EQ(facesOf(skinned), faces);
}

TEST(ExactVertexJoinTest, AMeshKeepingMoreVerticesThanTheLimitFails) {
  const Vertex a{{0, 0, 0}, kUp}, b{{1, 0, 0}, kUp}, c{{0, 1, 0}, kUp};
  aiMesh twoKept;
  fill(twoKept, {a, b, a, b, a, b}, {{0, 1, 2}, {3, 4, 5}});
  // The second argument caps the number of vertices kept: six vertices that join to a and b keep
  // two, which fits a cap of 2.
  joinBitIdenticalVertices(twoKept, 2);
  EXPECT_EQ(twoKept.mNumVertices, 2u);

  aiMesh threeKept;
  fill(threeKept, {a, b, a, c}, {{0, 1, 2}, {1, 2, 3}});
  // The vertices a, b, a, c keep three distinct vertices, one more than the cap, so the join
  // throws.
  EXPECT_THROW(joinBitIdenticalVertices(threeKept, 2), import::detail::VertexJoinTableError);
}

}  // namespace
}  // namespace orvanel::import::assimp::detail
