#pragma once

#include <optional>
#include <string>
#include <vector>

#include "parts/model_node_path.h"
#include "types/rigid_articulation_descriptor.h"
#include "types/rigid_articulation_validation.h"
#include "types/viewport_axis.h"

namespace orvanel {

/// A rigid hinge bound to the node paths of one model instance: the root, the pivot (a child of
/// the root) turning about `axis`, the fixed and moving parts (distinct, in path order) and the
/// part that carries the hinge, with the fingerprint of the descriptor it was made from. A plain
/// record; resolution builds it.
struct RigidArticulationBinding {
  std::string modelInstanceID;  // instance UUID text
  std::string descriptorFingerprint;
  ModelNodePath rootPath;
  ModelNodePath pivotPath;
  std::vector<ModelNodePath> fixedPartPaths;
  std::optional<ModelNodePath> pivotPartPath;
  std::vector<ModelNodePath> movingPartPaths;
  ViewportAxis axis = ViewportAxis::y;
  RigidArticulationValidation validation;

  /// All nine fields; lists element by element in order.
  friend bool operator==(const RigidArticulationBinding&,
                         const RigidArticulationBinding&) = default;
};

/// The three roles a part can have in a hinge, in this order; raw values "fixed", "pivot" and
/// "moving".
enum class RigidArticulationPartRole { fixed, pivot, moving };

/// The role of the part at `path` in `binding`: pivot when the path is the pivot's or the pivot
/// part's; moving when a moving part's path is the path or an ancestor of it; fixed when a fixed
/// part's path is; otherwise nothing.
std::optional<RigidArticulationPartRole> role(const RigidArticulationBinding& binding,
                                              const ModelNodePath& path);

/// One interactive turn of an articulation while it runs: which instance and pivot, the angle
/// it started at, and the control that started it. Identified by `id`.
struct RigidArticulationSession {
  enum class Source { inspectorSlider, viewportRing };

  std::string id;               // UUID text
  std::string modelInstanceID;  // UUID text
  ModelNodePath pivotPath;
  float startingAngleDegrees = 0.0f;
  Source source = Source::inspectorSlider;

  /// All five fields; the angle by floating-point equality, so -0 equals +0.
  friend bool operator==(const RigidArticulationSession&,
                         const RigidArticulationSession&) = default;
};

}  // namespace orvanel
