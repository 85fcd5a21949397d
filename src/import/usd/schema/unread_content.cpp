/*
 * Decides which prims the scene build reads and which it swaps or leaves out. isReadPrimType looks
 * a type name up in two fixed lists. hasOnlyMdlSurface follows each surface output of a Material
 * to its shader and tests whether that shader is MDL. appliedDrawMode first decides whether
 * model:drawMode applies to the prim, then walks up through its ancestors to the first concrete
 * mode.
 */
#include "import/usd/schema/unread_content.h"

#include <algorithm>
#include <span>

#include "import/usd/schema/value_reading.h"

namespace orvanel::import::usd {
namespace {

// The empty entry makes a prim whose type name is empty count as read.
constexpr std::string_view kDrawnTypes[] = {
    "",          "Xform",       "Scope",          "SkelRoot", "Mesh",         "GeomSubset",
    "Points",    "BasisCurves", "Cube",           "Sphere",   "Cylinder",     "Cone",
    "Capsule",   "Plane",       "PointInstancer", "Camera",   "DistantLight", "SphereLight",
    "RectLight", "DiskLight",   "DomeLight"};

// Types with nothing of their own to draw. A volume's field assets are left out with the volume.
constexpr std::string_view kUndrawnTypes[] = {"Material",
                                              "Shader",
                                              "NodeGraph",
                                              "Skeleton",
                                              "SkelAnimation",
                                              "BlendShape",
                                              "RenderSettings",
                                              "RenderProduct",
                                              "RenderVar",
                                              "RenderPass",
                                              "PhysicsScene",
                                              "PhysicsCollisionGroup",
                                              "PhysicsJoint",
                                              "PhysicsRevoluteJoint",
                                              "PhysicsPrismaticJoint",
                                              "PhysicsSphericalJoint",
                                              "PhysicsDistanceJoint",
                                              "PhysicsFixedJoint",
                                              "SpatialAudio",
                                              "Backdrop",
                                              "OpenVDBAsset",
                                              "Field3DAsset",
                                              "FieldAsset"};

// A linear search, done for each lookup.
bool contains(std::span<const std::string_view> types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// A shader counts as MDL if it has an info:mdl:sourceAsset attribute at all, whatever its value.
// It also counts if info:sourceAsset, as an asset path or as text, ends in ".mdl"; this match is
// case-sensitive.
bool namesMdlAsset(const StagePrim& shader) {
  if (shader.attribute("info:mdl:sourceAsset") != nullptr) {
    return true;
  }
  const auto asset = readAssetPath(shader.value("info:sourceAsset"));
  return asset && asset->ends_with(".mdl");
}

}  // namespace

bool isReadPrimType(std::string_view typeName) {
  return contains(kDrawnTypes, typeName) || contains(kUndrawnTypes, typeName);
}

bool hasOnlyMdlSurface(const Stage& stage, const StagePrim& material) {
  bool mdl = false;
  for (const auto& [name, attribute] : material.attributes) {
    // Matches "outputs:surface" and render-context outputs such as "outputs:mdl:surface".
    const bool surface =
        name == "outputs:surface" || (name.starts_with("outputs:") && name.ends_with(":surface"));
    if (!surface || attribute.connections.empty()) {
      continue;
    }
    // Only the first connection of each surface output is followed. Unconnected outputs and
    // targets missing from the stage are skipped and neither help nor spoil the result.
    const StagePrim* target = stage.find(attribute.connections.front().primPath());
    if (target == nullptr) {
      continue;
    }
    // An output named outputs:mdl:surface counts as MDL whatever its target. Any other surface
    // output that reaches a non-MDL shader returns false at once.
    if (name == "outputs:mdl:surface" || namesMdlAsset(*target)) {
      mdl = true;
    } else {
      return false;
    }
  }
  // When no surface output could be followed, the result is false.
  return mdl;
}

std::optional<std::string> appliedDrawMode(const Stage& stage, const StagePrim& prim) {
  const std::optional<bool> apply = readBool(prim.value("model:applyDrawMode"));
  // An authored applyDrawMode wins, so false turns draw modes off even on a component. When it is
  // unauthored, only prims of kind "component" apply one.
  if (!apply.value_or(prim.kind == "component")) {
    return std::nullopt;
  }
  // The walk starts at the prim itself. It stops at the absolute root, which is never consulted,
  // or at an ancestor the stage cannot find.
  for (const StagePrim* holder = &prim; holder != nullptr && !holder->path.isAbsoluteRoot();
       holder = stage.find(holder->path.parent())) {
    const std::optional<std::string> mode = readText(holder->value("model:drawMode"));
    // An unauthored mode or "inherited" defers to the parent. The first concrete mode on the way
    // up decides the result.
    if (!mode || *mode == "inherited") {
      continue;
    }
    if (*mode == "origin" || *mode == "bounds" || *mode == "cards") {
      return mode;
    }
    return std::nullopt;  // "default", or a mode not known: drawn as it is
  }
  return std::nullopt;
}

}  // namespace orvanel::import::usd
