#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types/rigid_articulation_validation.h"
#include "types/viewport_axis.h"

namespace orvanel {

/// One rigid hinge of a model, described by node names: a root, a pivot directly under it that
/// turns about one local axis, fixed parts under the root and moving parts under the pivot,
/// with the hash of the model file it was made for, its validation and its fingerprint.
/// A plain record; the rules that build, check and fingerprint descriptors live with the
/// articulation code that creates them.
struct RigidArticulationDescriptor {
  std::int64_t schemaVersion = 1;
  /// Lower-case hexadecimal SHA-256 of the model file.
  std::string modelSHA256;
  std::string rootNodeName;
  std::string pivotNodeName;
  /// Distinct and sorted ascending.
  std::vector<std::string> fixedPartNodeNames;
  /// The part that carries the hinge, when the source names one; then also a moving part.
  std::optional<std::string> pivotPartNodeName;
  /// Distinct and sorted ascending.
  std::vector<std::string> movingPartNodeNames;
  ViewportAxis axis = ViewportAxis::y;
  RigidArticulationValidation validation;
  /// 64 lower-case hexadecimal characters identifying the description.
  std::string fingerprint;

  /// All ten fields, lists element by element in order.
  friend bool operator==(const RigidArticulationDescriptor&,
                         const RigidArticulationDescriptor&) = default;
};

}  // namespace orvanel
