#include "articulation/rigid_articulation_report_adapter.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "articulation/detail/unicode_case.h"
#include "articulation/rigid_articulation_construction.h"
#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"
#include "platform/json/object_reader.h"
#include "platform/text/canonical_text.h"
#include "platform/text/whitespace.h"

namespace orvanel {
namespace {

using Kind = RigidArticulationReportError::Kind;
using TextSet = std::set<std::string, text::CanonicalLess>;
using NameList = std::vector<std::string>;

struct ProducerPlan {
  std::optional<std::string> sourceMode;
  std::optional<NameList> fixedParts;
  std::optional<std::string> pivotPart;
  std::optional<NameList> rotatingParts;
  std::optional<std::map<std::string, std::string, text::CanonicalLess>> exportNames;
  std::optional<std::string> rootName;
  std::optional<std::string> pivotNodeName;
  std::optional<std::string> unityRotationAxis;
  std::optional<bool> requiresBlender;
  std::optional<bool> networkRequired;
};

struct ProducerResult {
  std::optional<std::string> schema;
  std::optional<std::map<std::string, NameList, text::CanonicalLess>> hierarchy;
  std::optional<std::string> sourceMode;
  std::optional<NameList> meshNames;
  std::optional<std::int64_t> meshCount;
  std::optional<std::int64_t> armatureCount;
};

struct ProducerVerification {
  std::optional<std::string> schema;
  std::optional<bool> passed;
  std::optional<NameList> missing;
  std::optional<std::int64_t> armatureCount;
  std::optional<bool> hierarchyValid;
  std::optional<bool> rootParentIsNone;
  std::optional<bool> rootTransformNeutral;
  std::optional<bool> rotatingChanged90;
};

struct ProducerReport {
  std::optional<std::string> schema;
  std::optional<std::string> status;
  std::optional<ProducerPlan> plan;
  std::optional<ProducerResult> result;
  std::optional<ProducerVerification> verification;
};

std::optional<NameList> optionalNames(const json::ObjectReader& reader, std::string_view key) {
  const std::optional<json::ArrayReader> array = reader.optionalArray(key);
  if (!array) {
    return std::nullopt;
  }
  NameList names;
  for (std::size_t i = 0; i < array->size(); ++i) {
    names.push_back(array->string(i));
  }
  return names;
}

ProducerPlan readPlan(const json::ObjectReader& reader) {
  ProducerPlan plan;
  plan.sourceMode = reader.optionalString("source_mode");
  plan.fixedParts = optionalNames(reader, "fixed_parts");
  plan.pivotPart = reader.optionalString("pivot_part");
  plan.rotatingParts = optionalNames(reader, "rotating_parts");
  if (const std::optional<json::ObjectReader> names = reader.optionalObject("export_names")) {
    plan.exportNames.emplace();
    for (const auto& [key, value] : names->value().items()) {
      if (!value.is_string()) {
        throw json::JsonError(json::JsonError::Kind::wrongType, "export name is not a string");
      }
      (*plan.exportNames)[key] = value.get<std::string>();
    }
  }
  plan.rootName = reader.optionalString("root_name");
  plan.pivotNodeName = reader.optionalString("pivot_node_name");
  plan.unityRotationAxis = reader.optionalString("unity_rotation_axis");
  plan.requiresBlender = reader.optionalBool("requires_blender");
  plan.networkRequired = reader.optionalBool("network_required");
  return plan;
}

ProducerResult readResult(const json::ObjectReader& reader) {
  ProducerResult result;
  result.schema = reader.optionalString("schema");
  if (const std::optional<json::ObjectReader> hierarchy = reader.optionalObject("hierarchy")) {
    result.hierarchy.emplace();
    for (const auto& [key, value] : hierarchy->value().items()) {
      const json::ArrayReader children(value, hierarchy->keyPath(key));
      NameList names;
      for (std::size_t i = 0; i < children.size(); ++i) {
        names.push_back(children.string(i));
      }
      (*result.hierarchy)[key] = std::move(names);
    }
  }
  result.sourceMode = reader.optionalString("source_mode");
  result.meshNames = optionalNames(reader, "mesh_names");
  result.meshCount = reader.optionalInteger<std::int64_t>("mesh_count");
  result.armatureCount = reader.optionalInteger<std::int64_t>("armature_count");
  return result;
}

ProducerVerification readVerification(const json::ObjectReader& reader) {
  ProducerVerification verification;
  verification.schema = reader.optionalString("schema");
  verification.passed = reader.optionalBool("passed");
  verification.missing = optionalNames(reader, "missing");
  verification.armatureCount = reader.optionalInteger<std::int64_t>("armature_count");
  verification.hierarchyValid = reader.optionalBool("hierarchy_valid");
  verification.rootParentIsNone = reader.optionalBool("root_parent_is_none");
  verification.rootTransformNeutral = reader.optionalBool("root_transform_neutral");
  verification.rotatingChanged90 = reader.optionalBool("rotating_changed_90");
  return verification;
}

ProducerReport readReport(std::string_view data) {
  try {
    const nlohmann::json document = json::parseJson(data, data.size());
    const json::ObjectReader reader(document);
    ProducerReport report;
    report.schema = reader.optionalString("schema");
    report.status = reader.optionalString("status");
    if (const auto plan = reader.optionalObject("plan"))
      report.plan = readPlan(*plan);
    if (const auto result = reader.optionalObject("result"))
      report.result = readResult(*result);
    if (const auto verification = reader.optionalObject("verification")) {
      report.verification = readVerification(*verification);
    }
    return report;
  } catch (const json::JsonError&) {
    throw RigidArticulationReportError(Kind::invalidPayload);
  } catch (const nlohmann::json::exception&) {
    throw RigidArticulationReportError(Kind::invalidPayload);
  }
}

bool isCanonicalSHA256(std::string_view hash) {
  return hash.size() == 64 && std::all_of(hash.begin(), hash.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// The trimmed text, or nothing when it is absent or blank.
std::optional<std::string> nonempty(const std::optional<std::string>& value) {
  if (!value) {
    return std::nullopt;
  }
  const std::string_view trimmed = text::trimmedOfWhitespaceAndNewlines(*value);
  if (trimmed.empty()) {
    return std::nullopt;
  }
  return std::string(trimmed);
}

bool isBlank(const std::string& value) {
  return !nonempty(value);
}

bool uniqueCaseInsensitive(const NameList& names) {
  std::set<std::string> folded;
  for (const std::string& name : names) {
    folded.insert(detail::caseFolded(name));
  }
  return folded.size() == names.size();
}

TextSet textSet(const NameList& names) {
  return TextSet(names.begin(), names.end());
}

// Set equality by text equality: the sets' own `==` would compare bytes, so two spellings of one
// name (composed and decomposed) would differ.
bool sameTexts(const TextSet& left, const TextSet& right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), text::CanonicalEqual());
}

bool sameHierarchy(
    const std::optional<std::map<std::string, NameList, text::CanonicalLess>>& actual,
    const std::map<std::string, NameList, text::CanonicalLess>& expected) {
  if (!actual || actual->empty() || actual->size() != expected.size()) {
    return false;
  }
  for (const auto& [parent, children] : expected) {
    const auto found = actual->find(parent);
    if (found == actual->end() || found->second.size() != children.size() ||
        !sameTexts(textSet(found->second), textSet(children))) {
      return false;
    }
  }
  return true;
}

void require(bool condition, Kind kind) {
  if (!condition) {
    throw RigidArticulationReportError(kind);
  }
}

Kind armatureOr(const std::optional<std::int64_t>& armatureCount, Kind otherwise) {
  return armatureCount && *armatureCount >= 1 ? Kind::armaturePresent : otherwise;
}

}  // namespace

RigidArticulationDescriptor decodeRigidArticulationReport(std::string_view data,
                                                          const std::string& modelSHA256) {
  require(isCanonicalSHA256(modelSHA256), Kind::invalidModelSHA256);
  const ProducerReport report = readReport(data);
  require(report.schema == "tavimere.local.rigid_articulation.v1", Kind::unsupportedSchema);
  require(report.status == "success", Kind::unsuccessfulStatus);
  require(report.plan && report.result && report.verification, Kind::invalidAssignment);
  const ProducerPlan& plan = *report.plan;
  const ProducerResult& result = *report.result;
  const ProducerVerification& verification = *report.verification;

  const std::optional<std::string> rootName = nonempty(plan.rootName);
  const std::optional<std::string> pivotNodeName = nonempty(plan.pivotNodeName);
  const std::optional<std::string> pivotPart = nonempty(plan.pivotPart);
  require(rootName && pivotNodeName && pivotPart, Kind::invalidAssignment);
  require(plan.fixedParts && plan.rotatingParts && !plan.fixedParts->empty() &&
              !plan.rotatingParts->empty() &&
              std::none_of(plan.fixedParts->begin(), plan.fixedParts->end(), isBlank) &&
              std::none_of(plan.rotatingParts->begin(), plan.rotatingParts->end(), isBlank),
          Kind::invalidAssignment);
  NameList partNames = *plan.fixedParts;
  partNames.push_back(*pivotPart);
  partNames.insert(partNames.end(), plan.rotatingParts->begin(), plan.rotatingParts->end());
  require(uniqueCaseInsensitive(partNames), Kind::duplicateName);
  require(detail::caseFolded(*rootName) != detail::caseFolded(*pivotNodeName), Kind::duplicateName);
  require(plan.unityRotationAxis && detail::upperCased(*plan.unityRotationAxis) == "Y",
          Kind::unsupportedAxis);
  require(plan.requiresBlender == true && plan.networkRequired == false, Kind::invalidPayload);
  const std::optional<std::string> planSourceMode = nonempty(plan.sourceMode);
  require(planSourceMode && (*planSourceMode == "multi_object" || *planSourceMode == "part_files"),
          Kind::invalidPayload);
  const std::optional<std::string> resultSourceMode = nonempty(result.sourceMode);
  require(resultSourceMode && *resultSourceMode == *planSourceMode, Kind::invalidPayload);

  require(plan.exportNames.has_value(), Kind::invalidAssignment);
  const auto& exportNames = *plan.exportNames;
  TextSet exportKeys;
  for (const auto& [part, exported] : exportNames) {
    exportKeys.insert(part);
  }
  require(sameTexts(exportKeys, textSet(partNames)) &&
              std::none_of(exportNames.begin(), exportNames.end(),
                           [](const auto& entry) { return isBlank(entry.second); }),
          Kind::invalidAssignment);
  const auto exportOf = [&](const std::string& part) { return exportNames.find(part)->second; };
  NameList fixedExports;
  for (const std::string& part : *plan.fixedParts)
    fixedExports.push_back(exportOf(part));
  const std::string pivotExport = exportOf(*pivotPart);
  NameList rotatingExports;
  for (const std::string& part : *plan.rotatingParts)
    rotatingExports.push_back(exportOf(part));
  NameList nodeNames{*rootName, *pivotNodeName};
  for (const std::string& part : partNames)
    nodeNames.push_back(exportOf(part));
  require(uniqueCaseInsensitive(nodeNames), Kind::duplicateName);

  const auto partCount = static_cast<std::int64_t>(partNames.size());
  const bool resultValid =
      result.schema == "tavimere.local.rigid_articulation.blender.v1" &&
      result.meshCount == partCount && result.meshNames &&
      static_cast<std::int64_t>(result.meshNames->size()) == *result.meshCount &&
      sameTexts(textSet(*result.meshNames), textSet(partNames)) && result.armatureCount == 0;
  require(resultValid, armatureOr(result.armatureCount, Kind::invalidPayload));

  std::map<std::string, NameList, text::CanonicalLess> expected;
  NameList rootChildren{*pivotNodeName};
  rootChildren.insert(rootChildren.end(), fixedExports.begin(), fixedExports.end());
  NameList pivotChildren{pivotExport};
  pivotChildren.insert(pivotChildren.end(), rotatingExports.begin(), rotatingExports.end());
  expected[*rootName] = std::move(rootChildren);
  expected[*pivotNodeName] = std::move(pivotChildren);
  require(sameHierarchy(result.hierarchy, expected), Kind::invalidHierarchy);

  const bool verified =
      verification.schema == "tavimere.local.rigid_articulation.verification.v1" &&
      verification.passed == true && verification.hierarchyValid == true &&
      verification.rootParentIsNone == true && verification.rootTransformNeutral == true &&
      verification.rotatingChanged90 == true && verification.armatureCount == 0 &&
      verification.missing && verification.missing->empty();
  require(verified, armatureOr(verification.armatureCount, Kind::verificationFailed));

  RigidArticulationDescriptor values;
  values.schemaVersion = 1;
  values.modelSHA256 = modelSHA256;
  values.rootNodeName = *rootName;
  values.pivotNodeName = *pivotNodeName;
  values.fixedPartNodeNames = std::move(fixedExports);
  values.pivotPartNodeName = pivotExport;
  values.movingPartNodeNames = std::move(rotatingExports);
  values.movingPartNodeNames.push_back(pivotExport);
  values.axis = ViewportAxis::y;
  values.validation = {RigidArticulationEvidence::pipelineReport, {}};
  return constructRigidArticulationDescriptor(std::move(values));
}

}  // namespace orvanel
