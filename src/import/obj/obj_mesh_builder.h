#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/huge_page_advice.h"

namespace orvanel::loaders::detail {

/// The file's numbers of a face corner's position, texture coordinate (0 without one) and normal.
struct ObjCornerNumbers {
  std::size_t position = 0;
  std::size_t texcoord = 0;
  std::size_t normal = 0;
};

/// The vertices and triangles of one mesh of an OBJ file as they are read: every face corner
/// becomes a vertex unless an earlier corner of the mesh has the same position, normal and
/// texture coordinate bit for bit, in which case the corner reuses that vertex. Vertices keep
/// the order of their first corner, as when every corner is made a vertex and equal vertices
/// are joined afterwards. A corner whose numbers are those of the latest earlier corner at the same
/// position number is given that corner's vertex at once (equal numbers name equal values), with
/// no hashing and in the file's own order of positions; only other corners are compared by value.
class ObjMeshBuilder {
 public:
  /// A mesh whose corners carry texture coordinates (`withTexcoords`) or none.
  explicit ObjMeshBuilder(bool withTexcoords) : withTexcoords_(withTexcoords) {}

  ObjMeshBuilder(ObjMeshBuilder&&) = default;
  ObjMeshBuilder& operator=(ObjMeshBuilder&&) = default;

  bool withTexcoords() const { return withTexcoords_; }

  /// The vertex of a corner with the file's numbers `numbers`, `position` and `normal` (three
  /// floats each) and, in a mesh with texture coordinates, `texcoord` (u, v, w; v already
  /// flipped to 1 − v). The values must be those the numbers name.
  std::uint32_t addCorner(const ObjCornerNumbers& numbers, const float* position,
                          const float* normal, const float* texcoord);

  /// Appends the triangle a, b, c (vertex numbers from `addCorner`).
  void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    memory::reserveGrowing(triangles_, 3);
    triangles_.push_back(a);
    triangles_.push_back(b);
    triangles_.push_back(c);
  }

  std::size_t vertexCount() const { return positions_.size() / 3; }
  bool empty() const { return triangles_.empty(); }

  /// Three floats per vertex.
  std::vector<float>& positions() { return positions_; }
  /// Three floats per vertex.
  std::vector<float>& normals() { return normals_; }
  /// Two floats (u, v) per vertex, or empty.
  std::vector<float>& texcoords() { return texcoords_; }
  /// Three vertex numbers per triangle.
  std::vector<std::uint32_t>& triangles() { return triangles_; }

 private:
  // The latest corner at a position number: its other numbers and the vertex they were given.
  struct NumberedCorner {
    std::uint32_t texcoord;
    std::uint32_t normal;
    std::uint32_t vertex;
  };

  std::uint32_t addCornerByValue(const float* position, const float* normal, const float* texcoord);
  std::size_t hash(const float* position, const float* normal, const float* texcoord) const;
  bool equal(std::uint32_t vertex, const float* position, const float* normal,
             const float* texcoord) const;
  void grow();

  bool withTexcoords_;
  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<float> texcoords_;
  // The third texture coordinate, compared when joining but not drawn.
  std::vector<float> texcoordDepths_;
  std::vector<std::uint32_t> triangles_;
  // Open addressing, probed linearly, kept at most half full: vertex numbers or kEmpty.
  std::vector<std::uint32_t> slots_;
  // By position number (grown as corners name higher ones); vertex kEmpty where none yet.
  std::vector<NumberedCorner> latestCorners_;
};

}  // namespace orvanel::loaders::detail
