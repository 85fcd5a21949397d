#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/common/vertex_join_table.h"
#include "platform/memory/huge_page_advice.h"

namespace orvanel::import::obj::detail {

/// The vertices and triangles (or points) of one mesh of an OBJ file as they are read: every
/// corner becomes a vertex unless an earlier corner of the mesh has the same position, normal,
/// texture coordinate and colour bit for bit, in which case the corner reuses that vertex. Vertices
/// keep the order of their first corner, as when every corner is made a vertex and equal vertices
/// are joined afterwards. The vertex of the latest corner at each position number is kept: a
/// corner at that position number whose normal and texture coordinate are those of that vertex
/// is given it at once (the same number names the same position and colour), with no hashing and
/// in the
/// file's own order of positions; only other corners are joined through the vertex table.
/// That memory of the latest corners is kept in small blocks of consecutive position numbers from
/// the block of the corner that makes the first one on, made as corners reach them and only while
/// the mesh has many more corners than the blocks have room for (a block of a kilobyte per 32
/// corners at most):
/// a file of many small meshes over a large shared list of positions does not hold a list of
/// every position per mesh.
class ObjMeshBuilder {
 public:
  /// A mesh whose corners carry texture coordinates (`withTexcoords`) or none, and normals
  /// (`withNormals`) or none; more than `mostVertices` vertices fail with
  /// `import::detail::VertexJoinTableError`.
  explicit ObjMeshBuilder(
      bool withTexcoords,
      std::uint64_t mostVertices = orvanel::import::detail::VertexJoinTable::kMostVertices,
      bool withNormals = true)
      : withTexcoords_(withTexcoords), withNormals_(withNormals), table_(0, mostVertices) {}

  ObjMeshBuilder(ObjMeshBuilder&&) = default;
  ObjMeshBuilder& operator=(ObjMeshBuilder&&) = default;

  bool withTexcoords() const { return withTexcoords_; }
  bool withNormals() const { return withNormals_; }
  bool withColors() const { return withColors_; }

  /// Gives the vertices colours from now on: the vertices made so far are white and opaque.
  void useColors();

  /// The vertex of a corner at the file's position number `positionNumber`, with `position` and,
  /// in a mesh with normals, `normal` (three floats each), in a mesh with texture coordinates
  /// `texcoord` (u, v, w; v already flipped to 1 − v), and once colours are used `color` (red,
  /// green, blue, alpha). `position` and `color` must be the values the number names.
  std::uint32_t addCorner(std::size_t positionNumber, const float* position, const float* normal,
                          const float* texcoord, const float* color = nullptr);

  /// Starts loading what `addCorner` with the same arguments will look up when it joins the
  /// corner by value (the vertex table's slot), so that the memory is on its way while the
  /// corners before it are added. Changes nothing.
  void prefetchCorner(std::size_t positionNumber, const float* position, const float* normal,
                      const float* texcoord) const;

  /// Appends the triangle a, b, c (vertex numbers from `addCorner`).
  void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    memory::reserveGrowing(triangles_, 3);
    triangles_.push_back(a);
    triangles_.push_back(b);
    triangles_.push_back(c);
  }
  /// Appends a point at vertex `a` (a number from `addCorner`); a mesh holds triangles or
  /// points, and the list of either is `triangles()`.
  void addPoint(std::uint32_t a) {
    memory::reserveGrowing(triangles_, 1);
    triangles_.push_back(a);
  }

  std::size_t vertexCount() const { return positions_.size() / 3; }
  bool empty() const { return triangles_.empty(); }

  /// Three floats per vertex.
  std::vector<float>& positions() { return positions_; }
  /// Three floats per vertex, or empty.
  std::vector<float>& normals() { return normals_; }
  /// Two floats (u, v) per vertex, or empty.
  std::vector<float>& texcoords() { return texcoords_; }
  /// Four floats (red, green, blue, alpha) per vertex, or empty.
  std::vector<float>& colors() { return colors_; }
  /// Three vertex numbers per triangle, or one per point.
  std::vector<std::uint32_t>& triangles() { return triangles_; }

 private:
  // A block holds the vertex of the latest corner of kBlockSize consecutive position numbers
  // (kNone where none yet). A mesh makes a block for every kCornersPerBlock corners it has and
  // reaches at most kReachPerBlock blocks beyond its first per block it may make.
  static constexpr std::size_t kBlockSize = 256;
  static constexpr std::size_t kCornersPerBlock = 32;
  static constexpr std::size_t kReachPerBlock = 64;
  static constexpr std::uint32_t kNone = 0xffffffffu;

  std::uint32_t* latestCorner(std::size_t position);
  // The vertex of the latest corner at `position` where its block has been made, else null.
  const std::uint32_t* keptLatestCorner(std::size_t position) const;
  std::uint32_t addCornerByValue(const float* position, const float* normal, const float* texcoord,
                                 const float* color);
  std::uint64_t hash(const float* position, const float* normal, const float* texcoord) const;
  std::uint64_t hashOf(std::uint32_t vertex) const;
  bool equal(std::uint32_t vertex, const float* position, const float* normal,
             const float* texcoord, const float* color) const;
  bool sameNormalAndTexcoord(std::uint32_t vertex, const float* normal,
                             const float* texcoord) const;

  bool withTexcoords_;
  bool withNormals_;
  bool withColors_ = false;
  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<float> texcoords_;
  std::vector<float> colors_;
  // The third texture coordinate, compared when joining but not drawn.
  std::vector<float> texcoordDepths_;
  std::vector<std::uint32_t> triangles_;
  orvanel::import::detail::VertexJoinTable table_;
  // By position number / kBlockSize − firstBlock_; null where no block was made.
  std::vector<std::unique_ptr<std::uint32_t[]>> latestCorners_;
  std::size_t firstBlock_ = 0;
  std::size_t blocksMade_ = 0;
  std::size_t corners_ = 0;
};

}  // namespace orvanel::import::obj::detail
