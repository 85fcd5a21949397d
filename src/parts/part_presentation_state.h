#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "parts/model_node_path.h"

namespace orvanel {

/// The view state of one model instance's parts: selection, hidden parts, isolated part,
/// diagnostic colours and the articulation angle with the fingerprint it belongs to.
struct PartPresentationState {
  std::optional<ModelNodePath> selectedPartPath;
  std::vector<ModelNodePath> hiddenPartPaths;  // distinct, in path order
  std::optional<ModelNodePath> isolatedPartPath;
  bool showsDiagnosticColors = false;
  std::optional<std::string> articulationFingerprint;
  float articulationAngleDegrees = 0.0f;  // within [-180, 180]

  /// No selection, nothing hidden or isolated, colours off, no fingerprint, angle 0.
  static const PartPresentationState& defaultState();

  /// The angle rule: non-finite becomes 0; otherwise the remainder modulo 360 folded into
  /// [-180, 180], with a zero result stored as +0.
  static float normalizedAngleDegrees(float degrees);

  /// The hidden-path rule: distinct paths in path order.
  static std::vector<ModelNodePath> normalizedHiddenPaths(std::vector<ModelNodePath> paths);

  friend bool operator==(const PartPresentationState&, const PartPresentationState&) = default;
};

/// JSON form with camelCase keys; every key is optional when reading (null counts as absent);
/// a present key of the wrong type throws json::JsonError. Reading applies the angle and
/// hidden-path rules.
nlohmann::json toJson(const PartPresentationState& state);
PartPresentationState partPresentationStateFromJson(const nlohmann::json& value,
                                                    const std::string& path = {});

}  // namespace orvanel
