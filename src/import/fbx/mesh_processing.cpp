/*
 * Triangulates faces, converts mesh axes and fills in normals on a mesh whose faces are runs of
 * corners given by indexBegin and indexCount. triangulateFace writes the mesh's corner indices.
 * convertMeshAxes transforms positions, normals and tangents, and reverses each face's corner
 * order when the conversion mirrors. generateMissingNormals adds flat face normals where none, or
 * unusable ones, are stored.
 */
#include "import/fbx/mesh_processing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/scene/polygon_triangulation.h"

namespace orvanel::import::fbx {

namespace {

// The positions of a face's corners, in `small` when they fit, else in `large`.
std::span<const glm::dvec3> cornerPositions(const Mesh& mesh, const Face& face,
                                            std::array<glm::dvec3, 8>& small,
                                            std::vector<glm::dvec3>& large) {
  // Up to eight corners fit in the stack array; a larger face resizes the heap vector and the span
  // is switched to it.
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
  // No triangles for fewer than three corners, for a face running past the corner list, or when
  // out is too short: n corners need 3(n - 2) entries, which is 9 for a pentagon.
  if (face.indexCount < 3 || out.size() < 3 * (std::size_t{face.indexCount} - 2) ||
      std::size_t{face.indexBegin} + face.indexCount > mesh.vertexIndices().size()) {
    return 0;
  }
  std::size_t count = 0;
  // Triangles, and meshes without positions, are split as a fan; all other faces are split by
  // their corner positions.
  if (face.indexCount == 3 || !mesh.vertexPosition.exists) {
    count = sg::triangulateFan(face.indexCount, out);
  } else {
    std::array<glm::dvec3, 8> small;
    std::vector<glm::dvec3> large;
    count = sg::triangulatePolygon(cornerPositions(mesh, face, small, large), out);
  }
  // Triangulation numbers corners from 0 within the face; for a quad starting at corner 12, (0, 1,
  // 2) becomes (12, 13, 14).
  for (std::size_t i = 0; i < 3 * count; ++i) {
    out[i] += face.indexBegin;
  }
  return count;
}

}  // namespace orvanel::import::fbx

namespace orvanel::import::fbx::detail {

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
  // Only the 3x3 part is applied, so any translation in the conversion is ignored.
  const glm::dmat3 linear(conversion);
  if (linear == glm::dmat3(1.0)) {
    return;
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
  // A negative determinant mirrors, as diag(1, 1, -1) does. Every indexed attribute's corners are
  // reversed together so that each corner keeps matching across attributes.
  if (glm::determinant(linear) < 0.0) {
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
  if (!mesh.vertexPosition.exists) {
    return;
  }
  auto usable = [](const glm::dvec3& normal) {
    const double length = glm::length(normal);
    return length > 0.0 && std::isfinite(length);
  };
  auto faceNormal = [&](const Face& face) {
    std::array<glm::dvec3, 8> small;
    std::vector<glm::dvec3> large;
    const glm::dvec3 normal = sg::polygonNormal(cornerPositions(mesh, face, small, large));
    // Degenerate or non-finite face normals fall back to +Y.
    return usable(normal) ? glm::normalize(normal) : glm::dvec3(0.0, 1.0, 0.0);
  };
  if (!mesh.vertexNormal.exists) {
    VertexAttribute<glm::dvec3>& normals = mesh.vertexNormal;
    normals.values.reserve(mesh.faces.size());
    // Each face gets one value, shared by all of its corners.
    normals.indices.assign(mesh.vertexIndices().size(), 0);
    for (const Face& face : mesh.faces) {
      const auto value = static_cast<std::uint32_t>(normals.values.size());
      normals.values.push_back(faceNormal(face));
      std::fill_n(normals.indices.begin() + face.indexBegin, face.indexCount, value);
    }
    normals.exists = true;
    mesh.normalsGenerated = true;
    return;
  }
  VertexAttribute<glm::dvec3>& normals = mesh.vertexNormal;
  // When every stored normal is usable, nothing changes and normalsGenerated keeps its value.
  if (std::all_of(normals.values.begin(), normals.values.end(), usable)) {
    return;
  }
  for (const Face& face : mesh.faces) {
    std::optional<std::uint32_t> replacement;
    for (std::uint32_t corner = face.indexBegin; corner < face.indexBegin + face.indexCount;
         ++corner) {
      if (usable(normals[corner])) {
        continue;
      }
      // One face normal is appended per face, only at its first unusable corner, and is shared by
      // that face's other unusable corners; usable corners keep their own normals.
      if (!replacement) {
        replacement = static_cast<std::uint32_t>(normals.values.size());
        normals.values.push_back(faceNormal(face));
      }
      normals.indices[corner] = *replacement;
    }
  }
  mesh.normalsGenerated = true;
}

}  // namespace orvanel::import::fbx::detail
