#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "types/viewport_axis.h"

namespace orvanel {

/// Up to three local rotation angles of a part, in degrees, applied in the order x, y, z. Valid
/// when at least one angle is present and every present angle is finite. Angles are stored as
/// given (no wrapping into one turn).
struct LocalRotationDegrees {
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> z;

  /// Parses an axis specification such as "x=90, z=-45": comma-separated "x=", "y=" and "z="
  /// entries, each axis at most once, each value a finite number by the C library's strtod
  /// grammar in the C locale. Throws ModelPoseContractError (invalidAxisSpec, duplicateAxis,
  /// invalidAngle, then the checks of validate()), in that rule order.
  static LocalRotationDegrees parseAxisSpec(std::string_view spec);

  /// Throws ModelPoseContractError: noRotationAxes when no angle is present, else nonFiniteAngle
  /// for the first present angle (x, y, z order) that is infinite or not a number.
  void validate() const;

  /// (x, x or 0), (y, y or 0), (z, z or 0).
  std::array<std::pair<ViewportAxis, double>, 3> resolvedInXYZOrder() const;

  friend bool operator==(const LocalRotationDegrees&, const LocalRotationDegrees&) = default;
};

/// JSON form: an object with the present axes only. Runs validate() first and throws its
/// ModelPoseContractError.
nlohmann::json toJson(const LocalRotationDegrees& degrees);

/// Reads the optional number keys "x", "y", "z" (absent or null: no angle), then validates;
/// other keys are ignored. Throws json::JsonError naming `path`: wrongType for a value that is
/// not a number, invalidValue carrying the contract error's sentence when validation fails.
LocalRotationDegrees localRotationDegreesFromJson(const nlohmann::json& value,
                                                  std::string path = {});

}  // namespace orvanel
