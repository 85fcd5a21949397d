#include "import/fbx/mesh_processing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/scene/polygon_triangulation.h"

namespace orvanel::fbx {

namespace {

// The positions of a face's corners, in `small` when they fit, else in `large`.
std::span<const glm::dvec3> cornerPositions(const Mesh& mesh, const Face& face,
                                            std::array<glm::dvec3, 8>& small,
                                            std::vector<glm::dvec3>& large) {
  std::span<glm::dvec3> corners(small.data(), std::min<std::size_t>(face.indexCount, 8));
  if (face.indexCount > small.size()) {
    large.resize(face.indexCount);
    corners = large;
  }
  for (std::uint32_t i = 0; i < face.indexCount; ++i) {
    corners[i] = mesh.vertexPosition[face.indexBegin + i];
  }
  return corners;
}

}  // namespace

std::size_t triangulateFace(const Mesh& mesh, const Face& face, std::span<std::uint32_t> out) {
  if (face.indexCount < 3 || out.size() < 3 * (std::size_t{face.indexCount} - 2) ||
      std::size_t{face.indexBegin} + face.indexCount > mesh.vertexIndices.size()) {
    return 0;
  }
  std::size_t count = 0;
  if (face.indexCount == 3 || !mesh.vertexPosition.exists) {
    count = sg::triangulateFan(face.indexCount, out);
  } else {
    std::array<glm::dvec3, 8> small;
    std::vector<glm::dvec3> large;
    count = sg::triangulatePolygon(cornerPositions(mesh, face, small, large), out);
  }
  for (std::size_t i = 0; i < 3 * count; ++i) {
    out[i] += face.indexBegin;
  }
  return count;
}

namespace detail {

namespace {

template <typename T>
void reverseFaces(VertexAttribute<T>& attribute, const std::vector<Face>& faces) {
  if (!attribute.exists) {
    return;
  }
  for (const Face& face : faces) {
    std::reverse(attribute.indices.begin() + face.indexBegin,
                 attribute.indices.begin() + face.indexBegin + face.indexCount);
  }
}

}  // namespace

void convertMeshAxes(Mesh& mesh, const glm::dmat4& conversion) {
  const glm::dmat3 linear(conversion);
  if (linear == glm::dmat3(1.0)) {
    return;
  }
  for (glm::dvec3& vertex : mesh.vertices) {
    vertex = linear * vertex;
  }
  for (glm::dvec3& position : mesh.vertexPosition.values) {
    position = linear * position;
  }
  for (glm::dvec3& normal : mesh.vertexNormal.values) {
    normal = linear * normal;
  }
  for (glm::dvec3& tangent : mesh.vertexTangent.values) {
    tangent = linear * tangent;
  }
  if (glm::determinant(linear) < 0.0) {
    for (const Face& face : mesh.faces) {
      std::reverse(mesh.vertexIndices.begin() + face.indexBegin,
                   mesh.vertexIndices.begin() + face.indexBegin + face.indexCount);
    }
    reverseFaces(mesh.vertexPosition, mesh.faces);
    reverseFaces(mesh.vertexNormal, mesh.faces);
    reverseFaces(mesh.vertexTangent, mesh.faces);
    reverseFaces(mesh.vertexColor, mesh.faces);
    for (UvSet& set : mesh.uvSets) {
      reverseFaces(set.uv, mesh.faces);
    }
  }
}

void generateMissingNormals(Mesh& mesh) {
  if (mesh.vertexNormal.exists || !mesh.vertexPosition.exists) {
    return;
  }
  std::vector<glm::dvec3> normals(mesh.vertices.size(), glm::dvec3(0.0));
  for (const Face& face : mesh.faces) {
    if (face.indexCount < 3) {
      continue;
    }
    std::array<glm::dvec3, 8> small;
    std::vector<glm::dvec3> large;
    // The length is twice the face's area.
    const glm::dvec3 faceNormal = sg::polygonNormal(cornerPositions(mesh, face, small, large));
    for (std::uint32_t i = 0; i < face.indexCount; ++i) {
      normals[mesh.vertexIndices[face.indexBegin + i]] += faceNormal;
    }
  }
  for (glm::dvec3& normal : normals) {
    const double length = glm::length(normal);
    normal = length > 0.0 && std::isfinite(length) ? normal / length : glm::dvec3(0.0, 1.0, 0.0);
  }
  mesh.vertexNormal.exists = true;
  mesh.vertexNormal.values = std::move(normals);
  mesh.vertexNormal.indices = mesh.vertexIndices;
  mesh.normalsGenerated = true;
}

}  // namespace detail
}  // namespace orvanel::fbx
