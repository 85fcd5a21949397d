#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "import/gltf/gltf_accessor_reader.h"
#include "platform/image/texture_image.h"
#include "platform/memory/work_budget.h"
#include "platform/scene/scene.h"

namespace tinygltf {
class Model;
}

namespace orvanel::import::gltf::detail {

/// Builds a scene graph from a loaded glTF document:
/// - the default scene's node hierarchy (or the first scene's, or every parentless node), each
///   glTF node once, with its matrix or translation, rotation and scale;
/// - on each node made for a glTF node the metadata "OrvanelSourceNodeID" ("gltf:" + index),
///   "OrvanelSourceNodeName", "OrvanelIsSyntheticPrimitive" (false),
///   "OrvanelUsesAuthoredHierarchy" (true) and "OrvanelIsNonAddressableNode" (1 with a camera or
///   light, else 0);
/// - a mesh of one primitive as the node's geometry, of several as one unnamed child per
///   primitive; every primitive mode (loops, strips and fans become lines and triangles); each
///   primitive's geometry made once for all nodes that show its mesh, and primitives that read
///   one accessor sharing its source (or its element, for indices);
/// - cameras, KHR_lights_punctual lights, skins (skinner with skeleton, bones and inverse bind
///   matrices, and the mesh drawn where the skin puts it at the joints' transforms, its own node's
///   transform ignored), morph targets (morpher with target geometries and the node's weights,
///   else the mesh's; the node draws its mesh at those weights) and each
///   animation registered once, on the node its first channel targets, with its duration.
/// `images` are the document's images by image index (null where none could be used);
/// `bufferBytes` names buffers whose bytes lie outside the document (see GltfBufferBytes).
/// Throws GltfConversionError for data that does not fit its buffers or references (naming the
/// mesh, primitive, attribute or accessor at fault; a weighted joint a skin lacks among them),
/// GltfGeometryBudgetError when the accessors read would take more than `geometryBudgetBytes`,
/// and memory::WorkBudgetError when the nodes, elements or triangles it makes pass `budget`.
std::shared_ptr<sg::Scene> convertGltfScene(
    const tinygltf::Model& model, const nlohmann::json& manifest,
    const std::filesystem::path& resourceFolder, std::uint64_t geometryBudgetBytes,
    std::vector<std::shared_ptr<image::TextureImage>> images, memory::WorkBudget& budget,
    GltfBufferBytes bufferBytes = {});

}  // namespace orvanel::import::gltf::detail
