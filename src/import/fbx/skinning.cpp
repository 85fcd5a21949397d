/*
 * Computes world-space skinned positions and per-corner normals for every mesh that has a skin
 * deformer and positions, by linear blend skinning. For each control point it accumulates the
 * weighted sum of bone matrices and divides by the summed weight, then transforms positions by
 * that blended matrix and normals by its inverse transpose. Only the first skin deformer and the
 * first instance node of each mesh are used.
 */
#include "import/fbx/skinning.h"

namespace orvanel::import::fbx::detail {

void applySkinning(Scene& scene) {
  for (Mesh& mesh : scene.meshes) {
    if (mesh.skinDeformers.empty() || !mesh.vertexPosition.exists) {
      continue;
    }
    // Only the first deformer listed for the mesh is applied.
    const SkinDeformer& skin = scene.skinDeformers[mesh.skinDeformers.front()];
    const Node* meshNode = mesh.instances.empty() ? nullptr : &scene.nodes[mesh.instances.front()];
    // A control point that no cluster weights falls back to this matrix, so it moves rigidly with
    // the first instance node, or stays put when the mesh has no instance.
    const glm::dmat4 fallback = meshNode ? meshNode->geometryToWorld : glm::dmat4(1.0);
    const glm::dmat4 geometryToNode = meshNode ? meshNode->geometryToNode : glm::dmat4(1.0);
    // Sums start at the zero matrix so that the weighted bone matrices can simply be added.
    std::vector<glm::dmat4> matrices(mesh.vertices().size(), glm::dmat4(0.0));
    std::vector<double> totals(mesh.vertices().size(), 0.0);
    for (std::size_t clusterIndex : skin.clusters) {
      const SkinCluster& cluster = scene.skinClusters[clusterIndex];
      if (!cluster.boneNode) {
        continue;
      }
      // Geometry space goes to the mesh node, then through the cluster's bind matrix into bone
      // space, then out to world space by the bone's current transform.
      const glm::dmat4 boneMatrix =
          scene.nodes[*cluster.boneNode].nodeToWorld * cluster.meshNodeToBone * geometryToNode;
      // Unequal vertex and weight lists are cut to the shorter one, so an unpaired entry is
      // ignored.
      const std::size_t count = std::min(cluster.vertices.size(), cluster.weights.size());
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t vertex = cluster.vertices[i];
        // Out-of-range control point indices are skipped rather than written past the arrays.
        if (vertex >= matrices.size()) {
          continue;
        }
        matrices[vertex] += boneMatrix * cluster.weights[i];
        totals[vertex] += cluster.weights[i];
      }
    }
    for (std::size_t v = 0; v < matrices.size(); ++v) {
      // Dividing by the total normalises the weights; e.g. weights 0.5 and 0.25 become 2/3 and 1/3
      // of the blend.
      matrices[v] = totals[v] > 0.0 ? matrices[v] / totals[v] : fallback;
    }
    mesh.skinnedPosition.exists = true;
    mesh.skinnedPosition.values.resize(mesh.vertices().size());
    for (std::size_t v = 0; v < mesh.vertices().size(); ++v) {
      mesh.skinnedPosition.values[v] =
          glm::dvec3(matrices[v] * glm::dvec4(mesh.vertices()[v], 1.0));
    }
    mesh.skinnedPosition.indices = mesh.vertexIndices();
    mesh.skinnedNormal = {};
    if (mesh.vertexNormal.exists) {
      const std::size_t corners = mesh.vertexIndices().size();
      mesh.skinnedNormal.exists = true;
      mesh.skinnedNormal.values.resize(corners);
      mesh.skinnedNormal.indices.resize(corners);
      for (std::size_t corner = 0; corner < corners; ++corner) {
        // Normals use the inverse transpose of the blended matrix's upper 3x3, which keeps them
        // perpendicular under non-uniform scale; the matrix is taken from the corner's control
        // point.
        const glm::dmat3 normalMatrix =
            glm::transpose(glm::inverse(glm::dmat3(matrices[mesh.vertexIndices()[corner]])));
        mesh.skinnedNormal.values[corner] = normalMatrix * mesh.vertexNormal[corner];
        // Each corner keeps its own normal, so the index table is the identity.
        mesh.skinnedNormal.indices[corner] = static_cast<std::uint32_t>(corner);
      }
    }
    mesh.skinnedIsLocal = false;
  }
}

}  // namespace orvanel::import::fbx::detail
