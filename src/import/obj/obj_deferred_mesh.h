#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "import/obj/obj_mesh_builder.h"

namespace orvanel::import::obj::detail {

/// What an OBJ file has read so far, by number: three floats per position, normal and texture
/// coordinate (as written), and four per position colour (empty when no vertex has one).
struct ObjVertexData {
  std::span<const float> positions;
  std::span<const float> normals;
  std::span<const float> texcoords;
  std::span<const float> colors;
};

/// One of the meshes the general importer road makes of an OBJ mesh: its joined vertices and
/// its triangles, or its points.
struct ObjFinishedMesh {
  ObjMeshBuilder builder;
  bool points = false;
  /// False when normals had to be made and were left unsmoothed (see objImporterSmoothNormals).
  bool smoothed = true;
};

/// An OBJ mesh whose vertices can only be made once all its faces are read: one with faces
/// that lack usable normals (the normals are generated from the faces around each vertex), or
/// with points. It keeps the numbers each corner names (twelve bytes a corner), and `finish`
/// makes the meshes the general importer road gives for it, bit for bit: the importer splits a
/// mesh of points and faces into a mesh of points followed by one of triangles (whose corners
/// are then listed triangle by triangle), gives normals to the triangles that have none usable
/// (see objImporterSmoothNormals; usable stated normals are kept), gives the points of a split
/// mesh zero normals and a texture coordinate of (0, 1) when the faces have them, and joins
/// vertices that are equal bit for bit.
class ObjDeferredMesh {
 public:
  /// The numbers a face corner names (kNone for a texture coordinate or normal it does not name).
  struct Corner {
    std::uint32_t position = 0;
    std::uint32_t texcoord = kNone;
    std::uint32_t normal = kNone;
  };
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  /// A triangle (three corners) or a quadrilateral (four, fanned from corner `fanStart`).
  void addFace(std::span<const Corner> corners, unsigned fanStart);
  /// A point at position number `position`.
  void addPoint(std::uint32_t position);
  /// Says that the mesh's faces are joined as they are read, elsewhere (every corner naming a
  /// usable normal, and a texture coordinate when `withTexcoords`), so that the points kept here
  /// are split off them. No face may be added here then.
  void besideJoinedFaces(bool withTexcoords);

  bool empty() const { return shapes_.empty() && points_.empty(); }
  bool hasFaces() const { return !shapes_.empty(); }
  /// The triangles and points the mesh draws.
  std::size_t primitiveCount() const;
  /// Whether the faces' corners name texture coordinates (the first face decides).
  bool withTexcoords() const { return withTexcoords_; }

  /// The meshes the general importer road makes of this one: the points (when there are any),
  /// then the triangles (when there are any faces).
  std::vector<ObjFinishedMesh> finish(const ObjVertexData& data) const;

 private:
  ObjFinishedMesh finishPoints(const ObjVertexData& data, bool split) const;
  ObjFinishedMesh finishTriangles(const ObjVertexData& data, bool split) const;

  std::vector<Corner> corners_;
  // Per face: 0 for a triangle, 1 + the fan's start corner for a quadrilateral.
  std::vector<std::uint8_t> shapes_;
  std::vector<std::uint32_t> points_;
  bool facesElsewhere_ = false;
  bool withTexcoords_ = false;
  // Whether any corner names a normal.
  bool anyNormal_ = false;
};

}  // namespace orvanel::import::obj::detail
