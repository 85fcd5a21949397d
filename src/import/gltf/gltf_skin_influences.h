#pragma once

#include <cstddef>
#include <string>

#include "import/gltf/gltf_accessor_reader.h"
#include "platform/scene/linear_blend_skinning.h"

namespace tinygltf {
struct Primitive;
}

namespace orvanel::import::gltf::detail {

/// The joints and weights of every vertex of a skinned primitive, from each of its JOINTS_n and
/// WEIGHTS_n pairs (n = 0, 1, ... while both exist); influences without weight are left out.
/// `where` names the primitive and `skinName` its skin in messages. Throws GltfConversionError
/// when an attribute is not four components per vertex, or when a vertex gives weight to a joint
/// the skin (of `jointCount` joints) does not have.
sg::SkinInfluences gltfSkinInfluences(const GltfAccessorReader& accessors,
                                      const tinygltf::Primitive& primitive,
                                      const std::string& where, std::size_t vertexCount,
                                      std::size_t jointCount, const std::string& skinName);

}  // namespace orvanel::import::gltf::detail
