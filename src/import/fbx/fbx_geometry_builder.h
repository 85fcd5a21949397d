#pragma once

#include "import/fbx/fbx_build_inputs.h"
#include "import/fbx/scene.h"
#include "platform/scene/geometry.h"
#include "platform/scene/material.h"

#include <memory>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// Turns the mesh of one FBX node into an indexed triangle geometry whose corners share a vertex
/// wherever all their attributes are equal: positions, normals, optional tangents and colours,
/// one texture-coordinate set per UV set (without UV sets, one set of (0, 1) only when a
/// material samples an image), one triangle element per material slot that received triangles,
/// with its material; triangles keep the mesh's order.
/// `authored` true: in node space (geometry-to-node transform); false: in world space with
/// skinned positions where the reader computed them. `diagnostics` (may be null) receives
/// texture and blend-shape notices; `usedFallback` (may be null) is set when a drawn slot has
/// the fallback diffuse; `materials` (may be null) receives the geometry's materials.
/// Returns null when the node has no mesh, faces or positions, or no triangle results.
std::shared_ptr<sg::Geometry> geometryForMeshNode(
    const fbx::Scene& scene, const fbx::Node& node, const FbxBuildInputs& inputs,
    std::vector<std::string>* diagnostics, bool authored, bool* usedFallback,
    std::vector<std::shared_ptr<sg::Material>>* materials = nullptr);

}  // namespace orvanel::import::fbx
