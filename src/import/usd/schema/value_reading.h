#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "import/usd/layer/value.h"

namespace orvanel::import::usd {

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
/// An array of quaternions of any precision (real part in w).
std::optional<std::vector<glm::dquat>> readQuatArray(const Value* value);
/// A 4×4 matrix, converted from USD's row-vector form into a column-vector glm matrix.
std::optional<glm::dmat4> readMatrix(const Value* value);

/// A linear colour component (as USD authors colours) in sRGB encoding, clamped to [0, 1].
double srgbFromLinear(double component);

std::optional<std::vector<double>> readNumberArray(const Value* value);
/// An integer array as 32-bit integers: a view of the value's own storage when it holds int[],
/// else the values copied into `storage` (a value beyond 32 bits becomes −1, which no mesh takes
/// as a count or an index). Nothing for a missing value or another kind. The view lives as long
/// as the value and `storage`.
std::optional<std::span<const std::int32_t>> readInt32Array(const Value* value,
                                                            std::vector<std::int32_t>& storage);
/// An array of 3-vectors of any precision as 32-bit floats: a view of the value's own storage
/// when it holds float 3-vectors, else the vectors converted into `storage`.
std::optional<std::span<const Vec3f>> readVec3fArray(const Value* value,
                                                     std::vector<Vec3f>& storage);
std::optional<std::vector<std::int64_t>> readIntArray(const Value* value);
std::optional<std::vector<std::string>> readTextArray(const Value* value);
/// Arrays of 2-, 3- or 4-vectors of a fixed width (`components`), as 4-vectors (unused
/// components 0). A 3-vector array also accepts colours and normals of any precision.
std::optional<std::vector<glm::dvec4>> readVectorArray(const Value* value, int components);

}  // namespace orvanel::import::usd
