#pragma once

#include <optional>
#include <string_view>

#include "types/rigid_articulation_validation.h"

namespace orvanel {

/// The JSON text of an issue code: the case name, such as "hierarchyMismatch".
std::string_view rawValue(RigidArticulationValidationIssueCode code);
/// The issue code whose raw value is exactly `text` (case-sensitive), or nothing.
std::optional<RigidArticulationValidationIssueCode> issueCodeFromRawValue(std::string_view text);

/// "pipelineReport" or "structuralInference".
std::string_view rawValue(RigidArticulationEvidence evidence);
/// The evidence whose raw value is exactly `text`, or nothing.
std::optional<RigidArticulationEvidence> evidenceFromRawValue(std::string_view text);

}  // namespace orvanel
