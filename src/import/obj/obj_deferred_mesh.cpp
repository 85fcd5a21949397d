/*
 * Collects an OBJ mesh's face corners and points as bare numbers while the file is read, then
 * turns them into finished meshes once every face is known. addFace, addPoint and
 * besideJoinedFaces record the faces, points and flags, and finish reads them against the vertex
 * data to build a points mesh, a triangles mesh, or both. finishTriangles fans quadrilaterals and
 * lays out vertices either by corner or triangle by triangle. It generates smoothed normals only
 * when some corner lacks a usable one.
 */
#include "import/obj/obj_deferred_mesh.h"

#include <algorithm>
#include <array>

#include <assimp/vector3.h>

#include "import/assimp/assimp_missing_normals.h"
#include "import/obj/obj_importer_normals.h"
#include "import/obj/obj_importer_rules.h"
#include "platform/memory/huge_page_advice.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::obj::detail {
namespace {

// How many vertices are joined between two checks for cancellation.
constexpr std::size_t kVerticesPerCheck = 1 << 16;

}  // namespace

void ObjDeferredMesh::addFace(std::span<const Corner> corners, unsigned fanStart) {
  if (shapes_.empty()) {
    // Only the first face sets whether corners carry texture coordinates; later faces are assumed
    // to match it.
    withTexcoords_ = corners.front().texcoord != kNone;
  }
  for (const Corner& corner : corners) {
    anyNormal_ = anyNormal_ || corner.normal != kNone;
  }
  memory::reserveGrowing(corners_, corners.size());
  corners_.insert(corners_.end(), corners.begin(), corners.end());
  memory::reserveGrowing(shapes_, 1);
  // A quadrilateral stores 1 + fanStart, so a fan start of 0..3 becomes 1..4 and never collides
  // with the triangle code 0.
  shapes_.push_back(corners.size() == 3 ? 0 : static_cast<std::uint8_t>(1 + fanStart));
}

void ObjDeferredMesh::addPoint(std::uint32_t position) {
  memory::reserveGrowing(points_, 1);
  points_.push_back(position);
}

void ObjDeferredMesh::besideJoinedFaces(bool withTexcoords) {
  facesElsewhere_ = true;
  withTexcoords_ = withTexcoords;
  // Faces joined elsewhere all name usable normals, so a split points mesh must carry a normal
  // slot to match them.
  anyNormal_ = true;
}

std::size_t ObjDeferredMesh::primitiveCount() const {
  std::size_t triangles = 0;
  for (const std::uint8_t shape : shapes_) {
    // Each quadrilateral draws two triangles; two quads, one triangle and four points give 2+2+1+4
    // = 9.
    triangles += shape == 0 ? 1 : 2;
  }
  return triangles + points_.size();
}

std::vector<ObjFinishedMesh> ObjDeferredMesh::finish(const ObjVertexData& data) const {
  std::vector<ObjFinishedMesh> meshes;
  // The points go in a separate mesh only when faces exist too, either kept here or joined
  // elsewhere.
  const bool split = !points_.empty() && (!shapes_.empty() || facesElsewhere_);
  if (!points_.empty()) {
    meshes.push_back(finishPoints(data, split));
  }
  if (!shapes_.empty()) {
    meshes.push_back(finishTriangles(data, split));
  }
  return meshes;
}

ObjFinishedMesh ObjDeferredMesh::finishPoints(const ObjVertexData& data, bool split) const {
  // Texture and normal slots are asked for only when split and the faces have them, so the points'
  // vertex layout matches the faces'.
  ObjFinishedMesh mesh{
      ObjMeshBuilder(split && withTexcoords_, import::detail::VertexJoinTable::kMostVertices,
                     split && anyNormal_),
      true};
  if (!data.colors.empty()) {
    mesh.builder.useColors();
  }
  // Points split off faces keep the zero normal and the unset texture coordinate the importer
  // gave every corner that names none.
  const float normal[3] = {0.0f, 0.0f, 0.0f};
  const float unset[3] = {0.0f, 0.0f, 0.0f};
  const std::array<float, 3> texcoord = objImporterTexcoord(unset);
  for (std::size_t i = 0; i < points_.size(); ++i) {
    // Checks for cancellation at i = 0 and then every 65536 points.
    if (i % kVerticesPerCheck == 0) {
      checkProcessCancellation();
    }
    const std::uint32_t position = points_[i];
    const float* color = data.colors.empty() ? nullptr : &data.colors[std::size_t{position} * 4];
    mesh.builder.addPoint(mesh.builder.addCorner(
        position, &data.positions[std::size_t{position} * 3], normal, texcoord.data(), color));
  }
  return mesh;
}

ObjFinishedMesh ObjDeferredMesh::finishTriangles(const ObjVertexData& data, bool split) const {
  // The corners of each triangle, quadrilaterals fanned as the importer fans them.
  std::vector<std::uint32_t> triangles;
  triangles.reserve(corners_.size() / 3 * 3 + 3);
  std::uint32_t base = 0;
  for (const std::uint8_t shape : shapes_) {
    if (shape == 0) {
      triangles.insert(triangles.end(), {base, base + 1, base + 2});
      base += 3;
      continue;
    }
    const std::uint32_t s = shape - 1u;
    // With fan start s = 1 and base 0, the quad gives triangles (1,2,3) and (1,3,0).
    triangles.insert(triangles.end(), {base + s, base + (s + 1) % 4, base + (s + 2) % 4, base + s,
                                       base + (s + 2) % 4, base + (s + 3) % 4});
    base += 4;
  }
  // The importer's vertices: the corners in file order, or, in a mesh it split, the corners of
  // each triangle in turn.
  const std::size_t vertexCount = split ? triangles.size() : corners_.size();
  const auto cornerOf = [&](std::size_t vertex) -> const Corner& {
    return corners_[split ? triangles[vertex] : vertex];
  };
  const auto stated = [&](const Corner& corner) -> const float* {
    if (corner.normal == kNone) {
      return nullptr;
    }
    const float* normal = &data.normals[std::size_t{corner.normal} * 3];
    return assimp::detail::usableNormal(normal[0], normal[1], normal[2]) ? normal : nullptr;
  };
  SmoothNormals generated;
  for (std::size_t v = 0; v < vertexCount; ++v) {
    // Generation runs once, for every vertex, as soon as any vertex lacks a usable stated normal;
    // the break stops any repeat.
    if (stated(cornerOf(v)) == nullptr) {
      std::vector<aiVector3D> positions(vertexCount);
      for (std::size_t w = 0; w < vertexCount; ++w) {
        const float* p = &data.positions[std::size_t{cornerOf(w).position} * 3];
        positions[w] = aiVector3D(p[0], p[1], p[2]);
      }
      generated = objImporterSmoothNormals(
          positions, split ? std::span<const std::uint32_t>() : std::span(triangles));
      break;
    }
  }
  // The triangles mesh carries whether the generated normals were smoothed; it stays at the
  // default when none were generated.
  ObjFinishedMesh mesh{ObjMeshBuilder(withTexcoords_), false, generated.smoothed};
  if (!data.colors.empty()) {
    mesh.builder.useColors();
  }
  std::vector<std::uint32_t> vertices(vertexCount);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    if (v % kVerticesPerCheck == 0) {
      checkProcessCancellation();
    }
    const Corner& corner = cornerOf(v);
    const std::size_t position = corner.position;
    const float* normal = stated(corner);
    if (normal == nullptr) {
      // Generated normals are numbered by vertex v, the same numbering used to build the positions
      // passed in.
      normal = &generated.normals[v].x;
    }
    std::array<float, 3> texcoord{};
    // Without texture coordinates the slot keeps zeros.
    if (withTexcoords_) {
      texcoord = objImporterTexcoord(&data.texcoords[std::size_t{corner.texcoord} * 3]);
    }
    const float* color = data.colors.empty() ? nullptr : &data.colors[position * 4];
    vertices[v] = mesh.builder.addCorner(position, &data.positions[position * 3], normal,
                                         texcoord.data(), color);
  }
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    // Split, triangle t uses vertices t, t+1, t+2; otherwise triangles holds corner numbers that
    // index vertices.
    const std::size_t first = split ? t : triangles[t];
    const std::size_t second = split ? t + 1 : triangles[t + 1];
    const std::size_t third = split ? t + 2 : triangles[t + 2];
    mesh.builder.addTriangle(vertices[first], vertices[second], vertices[third]);
  }
  return mesh;
}

}  // namespace orvanel::import::obj::detail
