#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/loaders/usd/layer/value.h"

namespace orvanel::loaders::usd {

// Readers of attribute values in whatever precision they were authored (half, float, double,
// integers where a number is meant). Each gives nothing for a missing value or another kind.

std::optional<double> readNumber(const Value* value);
std::optional<bool> readBool(const Value* value);
/// A token or string.
std::optional<std::string> readText(const Value* value);
/// An asset path (or a string).
std::optional<std::string> readAssetPath(const Value* value);
std::optional<glm::dvec2> readVec2(const Value* value);
std::optional<glm::dvec3> readVec3(const Value* value);
std::optional<glm::dvec4> readVec4(const Value* value);
/// A quaternion (real part in w).
std::optional<glm::dquat> readQuat(const Value* value);
/// A 4×4 matrix, converted from USD's row-vector form into a column-vector glm matrix.
std::optional<glm::dmat4> readMatrix(const Value* value);

/// A linear colour component (as USD authors colours) in sRGB encoding, clamped to [0, 1].
double srgbFromLinear(double component);

std::optional<std::vector<double>> readNumberArray(const Value* value);
std::optional<std::vector<std::int64_t>> readIntArray(const Value* value);
std::optional<std::vector<std::string>> readTextArray(const Value* value);
/// Arrays of 2-, 3- or 4-vectors of a fixed width (`components`), as 4-vectors (unused
/// components 0). A 3-vector array also accepts colours and normals of any precision.
std::optional<std::vector<glm::dvec4>> readVectorArray(const Value* value, int components);

}  // namespace orvanel::loaders::usd
