#pragma once

#include "import/fbx/scene.h"

namespace orvanel::import::fbx::detail {

/// Computes the skinned positions and normals of every skinned mesh by linear blend skinning at
/// the nodes' current transforms (world space). Weights were cleaned when read; each control
/// point's weights are normalised, and a point without weights follows the mesh's first node.
void applySkinning(Scene& scene);

}  // namespace orvanel::import::fbx::detail
