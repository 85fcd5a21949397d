/*
 * Turns a prim's xformOpOrder into one local matrix. Each entry is split into an optional
 * "!invert!" marker, the "xformOp:" prefix and an op kind. The op's attribute is read through the
 * value readers, and opMatrix builds that op's matrix. Matrices are multiplied on the right in
 * entry order, and a reset entry drops everything composed before it.
 */
#include "import/usd/schema/xform_ops.h"

#include <array>
#include <optional>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "import/usd/schema/value_reading.h"

namespace orvanel::import::usd {
namespace {

constexpr std::string_view kInvertPrefix = "!invert!";
constexpr std::string_view kOpPrefix = "xformOp:";

glm::dmat4 rotation(int axis, double degrees) {
  glm::dvec3 direction(0.0);
  direction[axis] = 1.0;
  return glm::rotate(glm::dmat4(1.0), glm::radians(degrees), direction);
}

// The matrix of one op, or nothing when its value is missing or of another kind.
std::optional<glm::dmat4> opMatrix(std::string_view kind, const Value* value) {
  if (kind == "translate") {
    const auto v = readVec3(value);
    return v ? std::optional(glm::translate(glm::dmat4(1.0), *v)) : std::nullopt;
  }
  if (kind == "scale") {
    const auto v = readVec3(value);
    return v ? std::optional(glm::scale(glm::dmat4(1.0), *v)) : std::nullopt;
  }
  if (kind == "rotateX" || kind == "rotateY" || kind == "rotateZ") {
    const auto angle = readNumber(value);
    // kind.back() - 'X' maps the last letter X, Y or Z to axis 0, 1 or 2.
    return angle ? std::optional(rotation(kind.back() - 'X', *angle)) : std::nullopt;
  }
  // A nine-letter kind starting with "rotate" has a three-letter axis suffix; any letter outside X
  // to Z gives nothing.
  if (kind.size() == 9 && kind.substr(0, 6) == "rotate") {
    // rotateABC turns about A first, then B, then C.
    const auto angles = readVec3(value);
    if (!angles) {
      return std::nullopt;
    }
    glm::dmat4 result(1.0);
    for (int i = 0; i < 3; ++i) {
      const int axis = kind[6 + i] - 'X';
      if (axis < 0 || axis > 2) {
        return std::nullopt;
      }
      // The angle is picked by axis, not by position, and each later rotation multiplies on the
      // left. For example, rotateZXY with (10, 20, 30) gives Ry(20) * Rx(10) * Rz(30), so Z turns
      // first.
      result = rotation(axis, (*angles)[axis]) * result;
    }
    return result;
  }
  if (kind == "orient") {
    const auto q = readQuat(value);
    // Normalising first keeps an orient of non-unit length a pure rotation, with no scaling.
    return q ? std::optional(glm::mat4_cast(glm::normalize(*q))) : std::nullopt;
  }
  if (kind == "transform") {
    return readMatrix(value);
  }
  return std::nullopt;
}

}  // namespace

LocalTransform localTransform(const StagePrim& prim) {
  LocalTransform result;
  const auto order = readTextArray(prim.value("xformOpOrder"));
  if (!order) {
    return result;
  }
  for (const std::string& entry : *order) {
    if (entry == "!resetXformStack!") {
      result.resetsXformStack = true;
      // Ops before the reset are discarded; later ops compose onto identity.
      result.matrix = glm::dmat4(1.0);
      continue;
    }
    std::string_view name = entry;
    const bool inverted = name.starts_with(kInvertPrefix);
    if (inverted) {
      name.remove_prefix(kInvertPrefix.size());
    }
    if (!name.starts_with(kOpPrefix)) {
      continue;
    }
    std::string_view kind = name.substr(kOpPrefix.size());
    // The kind ends at the first colon after the prefix: "xformOp:rotateXYZ:pivot" gives
    // "rotateXYZ". The attribute is still read by its full name, without the invert marker.
    kind = kind.substr(0, kind.find(':'));
    std::optional<glm::dmat4> matrix = opMatrix(kind, prim.value(name));
    if (!matrix) {
      continue;
    }
    // Multiplying on the right keeps the first op outermost: order [translate, rotateZ] gives T *
    // Rz, so points rotate first and then move.
    result.matrix = result.matrix * (inverted ? glm::inverse(*matrix) : *matrix);
  }
  return result;
}

}  // namespace orvanel::import::usd
