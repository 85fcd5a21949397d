#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "import/usd/stage/stage.h"

namespace orvanel::import::usd {

/// Whether the scene build reads prims of a type: it draws them (meshes, points, curves, shapes,
/// instancers; transforms, cameras and the lights it knows), or they have nothing to draw
/// (materials and shaders, skeletons, render settings, physics, audio, a volume's fields). Prims
/// of other types, known or not, are left out of the picture.
bool isReadPrimType(std::string_view typeName);

/// Whether a Material prim's surface comes from MDL shaders alone: at least one surface output
/// leads to an MDL shader (an "mdl" output, or a shader naming an MDL source asset) and none to
/// anything else. The reader does not read MDL.
bool hasOnlyMdlSurface(const Stage& stage, const StagePrim& material);

/// The draw mode ("origin", "bounds" or "cards") asking for a stand-in in place of the prim's
/// subtree: the prim's resolved model:drawMode (inherited from its ancestors), where it applies
/// (model:applyDrawMode is true, or unauthored on a prim of kind "component"). Nothing when the
/// subtree is to be drawn as it is.
std::optional<std::string> appliedDrawMode(const Stage& stage, const StagePrim& prim);

}  // namespace orvanel::import::usd
