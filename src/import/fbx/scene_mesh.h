#pragma once

#include "import/fbx/vertex_attribute.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// One polygon: its first corner in the mesh's corner arrays and its corner count.
struct Face {
  std::uint32_t indexBegin = 0;
  std::uint32_t indexCount = 0;
};

/// One UV set of a mesh, with the name the file gives it.
struct UvSet {
  std::string name;
  VertexAttribute<glm::dvec2> uv;
};

/// Polygonal geometry. Positions and every other attribute are per corner (see
/// `VertexAttribute`); the position values are the control points and the position indices map
/// each corner to its control point (both kept even when `vertexPosition.exists` is false because
/// the mesh lacks one of them). Geometry is already converted to the scene's right-handed Y-up
/// axes.
struct Mesh {
  std::uint32_t elementId = 0;
  std::string name;
  std::vector<Face> faces;
  std::vector<std::uint32_t> faceMaterial;  // per face, may be shorter than `faces`
  std::size_t maxFaceTriangles = 0;
  std::size_t numTriangles = 0;

  VertexAttribute<glm::dvec3> vertexPosition;  // values: the control points
  VertexAttribute<glm::dvec3> vertexNormal;
  VertexAttribute<glm::dvec3> vertexTangent;
  VertexAttribute<glm::dvec4> vertexColor;
  std::vector<UvSet> uvSets;
  bool normalsGenerated = false;

  /// Vertex positions and normals after skinning, indexed like `vertexPosition`. When the mesh
  /// has no skin they equal the vertex attributes and `skinnedIsLocal` is true; skinned values are
  /// in world space (`skinnedIsLocal` false).
  VertexAttribute<glm::dvec3> skinnedPosition;
  VertexAttribute<glm::dvec3> skinnedNormal;
  bool skinnedIsLocal = true;

  std::vector<std::size_t> materials;  // materials of the first node that uses the mesh
  std::vector<std::size_t> skinDeformers;
  std::vector<std::size_t> blendDeformers;
  std::vector<std::size_t> cacheDeformers;
  std::vector<std::size_t> instances;  // nodes that use the mesh

  /// The control points.
  const memory::LargeArray<glm::dvec3>& vertices() const { return vertexPosition.values; }
  /// Each corner's control point.
  const memory::LargeArray<std::uint32_t>& vertexIndices() const { return vertexPosition.indices; }
};

}  // namespace orvanel::import::fbx
