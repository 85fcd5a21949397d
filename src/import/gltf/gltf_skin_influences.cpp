/*
 * Gathers each vertex's joint and weight influences from a skinned primitive. It first reads the
 * JOINTS_n and WEIGHTS_n pairs, checking each attribute as four components per vertex. It then
 * walks vertices in order, and within each vertex the sets in order. Kept influences are appended
 * to one flat entries list, and offsets records where each vertex's run ends.
 */
#include "import/gltf/gltf_skin_influences.h"

#include <cmath>
#include <utility>
#include <vector>

#include "import/gltf/gltf_conversion_error.h"
#include "import/gltf/tiny_gltf_config.h"

namespace orvanel::import::gltf::detail {

sg::SkinInfluences gltfSkinInfluences(const GltfAccessorReader& accessors,
                                      const tinygltf::Primitive& primitive,
                                      const std::string& where, std::size_t vertexCount,
                                      std::size_t jointCount, const std::string& skinName) {
  std::vector<std::pair<std::vector<float>, std::vector<float>>> sets;
  for (int set = 0;; ++set) {
    const std::string jointsName = "JOINTS_" + std::to_string(set);
    const std::string weightsName = "WEIGHTS_" + std::to_string(set);
    const auto joints = primitive.attributes.find(jointsName);
    const auto weights = primitive.attributes.find(weightsName);
    // The scan ends at the first n lacking either name, so a JOINTS_1 without WEIGHTS_1 also hides
    // any JOINTS_2 and WEIGHTS_2.
    if (joints == primitive.attributes.end() || weights == primitive.attributes.end()) {
      break;
    }
    accessors.checkVertexAttribute(joints->second, vertexCount, where + " attribute " + jointsName,
                                   4, 4);
    accessors.checkVertexAttribute(weights->second, vertexCount,
                                   where + " attribute " + weightsName, 4, 4);
    sets.emplace_back(accessors.floats(joints->second), accessors.floats(weights->second));
  }

  sg::SkinInfluences influences;
  influences.offsets.reserve(vertexCount + 1);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    for (const auto& [joints, weights] : sets) {
      for (std::size_t k = 4 * v; k < 4 * v + 4; ++k) {
        const float weight = weights[k];
        // The negated test also drops NaN. Zero or negative weights are skipped before the joint
        // is checked, so a weightless influence may name any joint.
        if (!(std::isfinite(weight) && weight > 0.0f)) {
          continue;
        }
        // The negated form rejects NaN joints too. With jointCount 3, joint 3.0 throws, while 1.5
        // passes and is truncated to joint 1.
        if (!(joints[k] >= 0.0f && joints[k] < static_cast<float>(jointCount))) {
          const double joint = joints[k];
          throw GltfConversionError(
              where + " binds vertex " + std::to_string(v) + " to joint " +
              (std::abs(joint) < 1e15 ? std::to_string(static_cast<long long>(joint))
                                      : std::to_string(joint)) +
              ", but " + skinName + " has " + std::to_string(jointCount) + " joints.");
        }
        influences.entries.push_back({static_cast<std::uint32_t>(joints[k]), weight});
      }
    }
    // Each vertex pushes the running entry count: two entries for vertex 0 and none for vertex 1
    // give offsets {2, 2}.
    influences.offsets.push_back(influences.entries.size());
  }
  return influences;
}

}  // namespace orvanel::import::gltf::detail
