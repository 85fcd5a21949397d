#include "articulation/rigid_articulation_construction.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "articulation/detail/unicode_case.h"
#include "articulation/rigid_articulation_fingerprint.h"
#include "platform/text/canonical_text.h"

namespace orvanel {
namespace {

void makeDistinctAndSorted(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(), text::CanonicalLess());
  names.erase(std::unique(names.begin(), names.end(), text::CanonicalEqual()), names.end());
}

void hashCombine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

RigidArticulationValidationIssue makeValidationIssue(RigidArticulationValidationIssueCode code,
                                                     std::vector<std::string> relatedNames) {
  makeDistinctAndSorted(relatedNames);
  return RigidArticulationValidationIssue{code, std::move(relatedNames)};
}

RigidArticulationDescriptor constructRigidArticulationDescriptor(
    RigidArticulationDescriptor values) {
  RigidArticulationDescriptor result = std::move(values);
  makeDistinctAndSorted(result.fixedPartNodeNames);
  makeDistinctAndSorted(result.movingPartNodeNames);
  if (result.pivotPartNodeName) {
    const bool listed =
        std::any_of(result.movingPartNodeNames.begin(), result.movingPartNodeNames.end(),
                    [&](const std::string& name) {
                      return text::canonicallyEqual(name, *result.pivotPartNodeName);
                    });
    if (!listed) {
      result.movingPartNodeNames.push_back(*result.pivotPartNodeName);
      makeDistinctAndSorted(result.movingPartNodeNames);
    }
  }
  auto& issues = result.validation.issues;
  const bool hasSchemaIssue = std::any_of(issues.begin(), issues.end(), [](const auto& issue) {
    return issue.code == RigidArticulationValidationIssueCode::unsupportedSchema;
  });
  if (result.schemaVersion != 1 && !hasSchemaIssue) {
    issues.push_back({RigidArticulationValidationIssueCode::unsupportedSchema, {}});
  }
  result.modelSHA256 = detail::lowerCased(result.modelSHA256);
  result.fingerprint = rigidArticulationFingerprint(result);
  return result;
}

RigidArticulationDescriptor descriptorWithValidation(
    const RigidArticulationDescriptor& descriptor,
    const std::vector<RigidArticulationValidationIssue>& issues) {
  RigidArticulationDescriptor values = descriptor;
  values.validation.issues.clear();
  std::unordered_set<RigidArticulationValidationIssue, RigidArticulationValidationIssueHash> seen;
  for (const RigidArticulationValidationIssue& issue : issues) {
    if (seen.insert(issue).second) {
      values.validation.issues.push_back(issue);
    }
  }
  return constructRigidArticulationDescriptor(std::move(values));
}

std::size_t RigidArticulationValidationIssueHash::operator()(
    const RigidArticulationValidationIssue& issue) const {
  std::size_t seed = std::hash<int>()(static_cast<int>(issue.code));
  hashCombine(seed, issue.relatedNames.size());
  for (const std::string& name : issue.relatedNames) {
    hashCombine(seed, std::hash<std::string>()(name));
  }
  return seed;
}

}  // namespace orvanel
