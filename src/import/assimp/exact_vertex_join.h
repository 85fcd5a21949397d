#pragma once

#include <cstdint>

#include "import/common/vertex_join_table.h"

struct aiMesh;

namespace orvanel::import::assimp::detail {

/// Merges the vertices of `mesh` whose attributes (position, normal, tangents, every colour and
/// texture-coordinate set) are equal bit for bit, keeping the first of each in the original
/// order, and renumbers the faces to match. A mesh with bones or animation meshes is left as it
/// is. This is the join of Assimp's JoinIdenticalVertices step for exactly equal vertices, in
/// one pass over the mesh and without copies of its arrays: for a triangle soup such as a
/// binary STL file, Assimp's step takes several times the import's time and memory. A mesh that
/// would keep more than `mostVertices` vertices fails with `import::detail::VertexJoinTableError`.
void joinBitIdenticalVertices(
    aiMesh& mesh, std::uint64_t mostVertices = import::detail::VertexJoinTable::kMostVertices);

}  // namespace orvanel::import::assimp::detail
