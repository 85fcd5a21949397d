/*
 * Merges the vertices of an aiMesh that are equal bit for bit, in place. vertexArrays gathers the
 * per-vertex arrays the mesh has, and each vertex is hashed and compared over all of them through
 * a VertexJoinTable. Each new vertex is copied down to the number the table gives it. The faces
 * are then renumbered, and the vertex count is cut to the kept ones.
 */
#include "import/assimp/exact_vertex_join.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <assimp/mesh.h>

#include "import/common/vertex_join_table.h"

namespace orvanel::import::assimp::detail {
namespace {

// One per-vertex array of a mesh: `size` bytes per vertex.
struct VertexArray {
  unsigned char* data;
  std::size_t size;
};

std::vector<VertexArray> vertexArrays(aiMesh& mesh) {
  std::vector<VertexArray> arrays;
  const auto add = [&arrays](void* data, std::size_t size) {
    if (data != nullptr) {
      arrays.push_back({static_cast<unsigned char*>(data), size});
    }
  };
  add(mesh.mVertices, sizeof(aiVector3D));
  add(mesh.mNormals, sizeof(aiVector3D));
  add(mesh.mTangents, sizeof(aiVector3D));
  add(mesh.mBitangents, sizeof(aiVector3D));
  for (unsigned set = 0; set < AI_MAX_NUMBER_OF_COLOR_SETS; ++set) {
    add(mesh.mColors[set], sizeof(aiColor4D));
  }
  for (unsigned set = 0; set < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++set) {
    add(mesh.mTextureCoords[set], sizeof(aiVector3D));
  }
  return arrays;
}

std::uint64_t hashOf(const std::vector<VertexArray>& arrays, std::uint32_t vertex) {
  orvanel::import::detail::VertexBitsHash hash;
  for (const VertexArray& array : arrays) {
    hash.add(array.data + std::size_t{vertex} * array.size, array.size / 4);
  }
  return hash.value();
}

bool equal(const std::vector<VertexArray>& arrays, std::uint32_t a, std::uint32_t b) {
  for (const VertexArray& array : arrays) {
    if (std::memcmp(array.data + std::size_t{a} * array.size,
                    array.data + std::size_t{b} * array.size, array.size) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

void joinBitIdenticalVertices(aiMesh& mesh, std::uint64_t mostVertices) {
  // Bone weights and animation meshes refer to vertices by number or through parallel arrays that
  // this pass neither moves nor renumbers, so such meshes are left whole.
  if (mesh.mNumVertices == 0 || mesh.HasBones() || mesh.mNumAnimMeshes > 0) {
    return;
  }
  const std::vector<VertexArray> arrays = vertexArrays(mesh);
  orvanel::import::detail::VertexJoinTable table(0, mostVertices);
  // Lets the table hash a kept vertex from its number, reading it where it was copied down to.
  const auto hashOfKept = [&arrays](std::uint32_t kept) { return hashOf(arrays, kept); };
  std::vector<std::uint32_t> renumbered(mesh.mNumVertices);
  for (std::uint32_t vertex = 0; vertex < mesh.mNumVertices; ++vertex) {
    const import::detail::VertexJoinTable::Found found = table.findOrAdd(
        hashOf(arrays, vertex), [&](std::uint32_t kept) { return equal(arrays, kept, vertex); },
        hashOfKept);
    // A new vertex moves down to the end of the kept ones; its number ≤ `vertex`, so no vertex
    // still to be read is overwritten.
    if (found.added && found.vertex != vertex) {
      for (const VertexArray& array : arrays) {
        std::memcpy(array.data + std::size_t{found.vertex} * array.size,
                    array.data + std::size_t{vertex} * array.size, array.size);
      }
    }
    renumbered[vertex] = found.vertex;
  }
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    aiFace& face = mesh.mFaces[f];
    for (unsigned i = 0; i < face.mNumIndices; ++i) {
      // An index outside the vertex range has no entry in `renumbered`, so it is left as it is.
      if (face.mIndices[i] < mesh.mNumVertices) {
        face.mIndices[i] = renumbered[face.mIndices[i]];
      }
    }
  }
  // The arrays keep their allocation; only the count shrinks, and the entries past it are stale
  // copies.
  mesh.mNumVertices = static_cast<unsigned>(table.vertexCount());
}

}  // namespace orvanel::import::assimp::detail
