#pragma once

#include <optional>

#include <glm/mat4x4.hpp>

#include "parts/rigid_local_trs.h"

namespace orvanel {

/// Decides whether a node's local matrix is a plain translation × rotation × scale (no shear, no
/// projective row, no degenerate axis) and splits it when it is. Single precision throughout.
namespace RigidLocalTransformAnalyzer {

/// True when all 16 elements are finite.
bool matrixIsFinite(const glm::mat4& matrix);

/// The largest absolute difference between corresponding elements (0 for equal matrices).
float maximumDifference(const glm::mat4& a, const glm::mat4& b);

/// The rigid split of `matrix`, or nothing when the matrix is not a safe rigid transform with
/// scale. Never fails loudly.
std::optional<RigidLocalTRS> decompose(const glm::mat4& matrix);

}  // namespace RigidLocalTransformAnalyzer

}  // namespace orvanel
