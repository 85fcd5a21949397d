#pragma once

#include "import/fbx/scene_mesh.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <span>

namespace orvanel::import::fbx {

/// Splits one face into triangles, writing three mesh corner indices per triangle into `out`
/// (room for 3 × (corners − 2) entries). Concave polygons are split by ear clipping in the
/// polygon's plane. Returns the number of triangles: 0 for faces with fewer than three corners
/// or when `out` is too small.
std::size_t triangulateFace(const Mesh& mesh, const Face& face, std::span<std::uint32_t> out);

}  // namespace orvanel::import::fbx

namespace orvanel::import::fbx::detail {

/// Converts the mesh's geometry with the axis conversion `conversion` (positions, normals,
/// tangents); a mirroring conversion also reverses every polygon so faces keep their front.
void convertMeshAxes(Mesh& mesh, const glm::dmat4& conversion);

/// Gives a mesh without normals flat ones: with no smoothing information every edge is hard, so
/// each corner takes its face's normal. A corner whose stated normal has no direction (zero
/// length or not finite) counts as missing and takes its face's normal as well.
void generateMissingNormals(Mesh& mesh);

}  // namespace orvanel::import::fbx::detail
