#pragma once

#include <memory>
#include <vector>

#include "import/assimp/assimp_scene_loader.h"
#include "import/common/texture_lookup.h"
#include "platform/scene/material.h"

struct aiScene;

namespace orvanel::import::assimp::detail {

/// One scene-graph material per Assimp material, in Assimp's order: name, lighting model,
/// colours, opacity, two-sidedness, shininess and textures (embedded ones registered with
/// `images`, each once, external ones through `textures`). A texture that cannot be used leaves
/// a path-only image reference and a notice.
std::vector<std::shared_ptr<sg::Material>> convertMaterials(
    const aiScene& scene, import::detail::TextureLookup& textures, import::TextureCache& images,
    std::vector<import::TextureNotice>& notices, int maximumTextureSide);

}  // namespace orvanel::import::assimp::detail
