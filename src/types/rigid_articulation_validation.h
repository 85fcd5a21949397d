#pragma once

#include <string>
#include <vector>

namespace orvanel {

/// What can be wrong with an articulation description, in declaration order. The raw value (JSON
/// text) of each case is its name.
enum class RigidArticulationValidationIssueCode {
  unsupportedSchema,
  unsuccessfulReport,
  unsupportedAxis,
  invalidAssignment,
  duplicateName,
  hierarchyMismatch,
  verificationFailed,
  armaturePresent,
  staleDescriptor,
  ambiguousHierarchy,
};

/// Where an articulation description came from.
enum class RigidArticulationEvidence { pipelineReport, structuralInference };

/// One problem of a description and the node names it concerns.
struct RigidArticulationValidationIssue {
  RigidArticulationValidationIssueCode code =
      RigidArticulationValidationIssueCode::unsupportedSchema;
  std::vector<std::string> relatedNames;

  friend bool operator==(const RigidArticulationValidationIssue&,
                         const RigidArticulationValidationIssue&) = default;
};

/// The evidence of a description and its problems, in the order they were found; no issues
/// means nothing is wrong.
struct RigidArticulationValidation {
  RigidArticulationEvidence evidence = RigidArticulationEvidence::structuralInference;
  std::vector<RigidArticulationValidationIssue> issues;

  friend bool operator==(const RigidArticulationValidation&,
                         const RigidArticulationValidation&) = default;
};

}  // namespace orvanel
