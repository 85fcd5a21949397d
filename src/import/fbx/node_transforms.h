#pragma once

#include "import/fbx/scene.h"

namespace orvanel::import::fbx::detail {

/// The rotation matrix of Euler angles in degrees applied in the given order.
glm::dmat4 eulerRotation(const glm::dvec3& degrees, RotationOrder order);

/// The FBX transform chain of a node in the file's axes: T * Roff * Rp * Rpre * R * Rpost⁻¹ *
/// Rp⁻¹ * Soff * Sp * S * Sp⁻¹.
glm::dmat4 localTransform(const TransformProperties& properties);

/// The geometric transform (content relative to the node) in the file's axes.
glm::dmat4 geometricTransform(const TransformProperties& properties);

/// Recomputes every node's `nodeToParent`, `nodeToWorld`, `geometryToNode`, `geometryToWorld`
/// and `visible` from its transform properties, converted to the scene's axes. Parents are
/// processed before children without recursion.
void updateNodeTransforms(Scene& scene);

}  // namespace orvanel::import::fbx::detail
