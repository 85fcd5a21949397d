#pragma once

#include "import/fbx/fbx_build_inputs.h"
#include "import/fbx/scene.h"
#include "platform/scene/material.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// A scene-graph material made for one material slot of an FBX mesh, and whether it got the
/// white or grey fallback diffuse.
struct FbxSlotMaterial {
  std::shared_ptr<sg::Material> material;
  bool usesFallbackDiffuse = false;
};

/// Makes the physically based material of one slot from an FBX material (none: a slot without
/// material). `diagnostics` (may be null) receives texture notices.
FbxSlotMaterial materialForSlot(const fbx::Scene& scene, const fbx::Mesh& mesh,
                                const fbx::Material* material, const FbxBuildInputs& inputs,
                                std::vector<std::string>* diagnostics);

/// Binds one FBX texture to a material property: embedded image data first (decoded within the
/// size limit), else a file found by `resolvedPathForSingleTexture`. Sets wrap modes, mapping
/// channel and contents transform when bound. Returns whether the property got contents; a
/// texture that could not be bound adds a notice to `diagnostics` (may be null).
bool applyTexture(sg::MaterialProperty& property, std::optional<std::size_t> texture,
                  const fbx::Scene& scene, const fbx::Mesh& mesh, const std::string& slotName,
                  const std::string& materialDisplayName, const FbxBuildInputs& inputs,
                  std::vector<std::string>* diagnostics);

}  // namespace orvanel::import::fbx
