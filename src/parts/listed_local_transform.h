#pragma once

#include <optional>

#include <glm/mat4x4.hpp>

#include "parts/listed_model_parts_document.h"
#include "parts/rigid_local_trs.h"

namespace orvanel {

/// A node's local transform as the part inventory lists it: the matrix, column by column, when
/// every element is finite, and the translation, rotation and scale of its rigid split when it
/// has one. Every float is widened exactly to double (0.1f is listed as 0.10000000149011612).
ListedModelLocalTransform listedLocalTransform(const glm::mat4& matrix,
                                               const std::optional<RigidLocalTRS>& decomposition);

}  // namespace orvanel
