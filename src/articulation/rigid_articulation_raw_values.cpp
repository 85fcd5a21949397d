#include "articulation/rigid_articulation_raw_values.h"

#include <array>
#include <utility>

namespace orvanel {
namespace {

using Code = RigidArticulationValidationIssueCode;

constexpr std::array<std::pair<Code, std::string_view>, 10> kIssueCodes{{
    {Code::unsupportedSchema, "unsupportedSchema"},
    {Code::unsuccessfulReport, "unsuccessfulReport"},
    {Code::unsupportedAxis, "unsupportedAxis"},
    {Code::invalidAssignment, "invalidAssignment"},
    {Code::duplicateName, "duplicateName"},
    {Code::hierarchyMismatch, "hierarchyMismatch"},
    {Code::verificationFailed, "verificationFailed"},
    {Code::armaturePresent, "armaturePresent"},
    {Code::staleDescriptor, "staleDescriptor"},
    {Code::ambiguousHierarchy, "ambiguousHierarchy"},
}};

constexpr std::array<std::pair<RigidArticulationEvidence, std::string_view>, 2> kEvidence{{
    {RigidArticulationEvidence::pipelineReport, "pipelineReport"},
    {RigidArticulationEvidence::structuralInference, "structuralInference"},
}};

}  // namespace

std::string_view rawValue(RigidArticulationValidationIssueCode code) {
  for (const auto& [candidate, text] : kIssueCodes) {
    if (candidate == code) {
      return text;
    }
  }
  return kIssueCodes.front().second;
}

std::optional<RigidArticulationValidationIssueCode> issueCodeFromRawValue(std::string_view text) {
  for (const auto& [code, candidate] : kIssueCodes) {
    if (candidate == text) {
      return code;
    }
  }
  return std::nullopt;
}

std::string_view rawValue(RigidArticulationEvidence evidence) {
  return evidence == RigidArticulationEvidence::pipelineReport ? kEvidence[0].second
                                                               : kEvidence[1].second;
}

std::optional<RigidArticulationEvidence> evidenceFromRawValue(std::string_view text) {
  for (const auto& [evidence, candidate] : kEvidence) {
    if (candidate == text) {
      return evidence;
    }
  }
  return std::nullopt;
}

}  // namespace orvanel
