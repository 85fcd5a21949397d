#include "articulation/rigid_articulation_json.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "articulation/rigid_articulation_construction.h"
#include "articulation/rigid_articulation_raw_values.h"
#include "platform/fs/uuid_text.h"
#include "platform/json/canonical_json_writer.h"
#include "platform/json/object_reader.h"

namespace orvanel {
namespace {

std::vector<std::string> stringList(const json::ObjectReader& reader, std::string_view key) {
  const json::ArrayReader array = reader.requiredArray(key);
  std::vector<std::string> result;
  result.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    result.push_back(array.string(i));
  }
  return result;
}

std::vector<ModelNodePath> pathList(const json::ObjectReader& reader, std::string_view key) {
  const json::ArrayReader array = reader.requiredArray(key);
  std::vector<ModelNodePath> result;
  result.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    result.push_back(modelNodePathFromJson(array.at(i), array.elementPath(i)));
  }
  return result;
}

nlohmann::json pathListJson(const std::vector<ModelNodePath>& paths) {
  nlohmann::json result = nlohmann::json::array();
  for (const ModelNodePath& path : paths) {
    result.push_back(toJson(path));
  }
  return result;
}

ViewportAxis axisValue(const json::ObjectReader& reader) {
  const std::optional<ViewportAxis> axis = viewportAxisFromRawValue(reader.requiredString("axis"));
  if (!axis) {
    reader.failInvalidValue("axis", "It must be \"x\", \"y\" or \"z\".");
  }
  return *axis;
}

std::string uuidValue(const json::ObjectReader& reader, std::string_view key) {
  std::string text = reader.requiredString(key);
  if (!fs::isUuidText(text)) {
    reader.failInvalidValue(key, "It must be a UUID.");
  }
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

constexpr std::string_view rawValue(RigidArticulationSession::Source source) {
  return source == RigidArticulationSession::Source::viewportRing ? "viewportRing"
                                                                  : "inspectorSlider";
}

}  // namespace

nlohmann::json toJson(const RigidArticulationValidationIssue& issue) {
  return nlohmann::json{{"code", rawValue(issue.code)}, {"relatedNames", issue.relatedNames}};
}

RigidArticulationValidationIssue rigidArticulationValidationIssueFromJson(
    const nlohmann::json& value, const std::string& path) {
  const json::ObjectReader reader(value, path);
  const std::optional<RigidArticulationValidationIssueCode> code =
      issueCodeFromRawValue(reader.requiredString("code"));
  if (!code) {
    reader.failInvalidValue("code", "It must be an articulation issue code.");
  }
  return RigidArticulationValidationIssue{*code, stringList(reader, "relatedNames")};
}

nlohmann::json toJson(const RigidArticulationValidation& validation) {
  nlohmann::json issues = nlohmann::json::array();
  for (const auto& issue : validation.issues) {
    issues.push_back(toJson(issue));
  }
  return nlohmann::json{{"evidence", rawValue(validation.evidence)}, {"issues", std::move(issues)}};
}

RigidArticulationValidation rigidArticulationValidationFromJson(const nlohmann::json& value,
                                                                const std::string& path) {
  const json::ObjectReader reader(value, path);
  const std::optional<RigidArticulationEvidence> evidence =
      evidenceFromRawValue(reader.requiredString("evidence"));
  if (!evidence) {
    reader.failInvalidValue("evidence",
                            "It must be \"pipelineReport\" or \"structuralInference\".");
  }
  RigidArticulationValidation validation{*evidence, {}};
  const json::ArrayReader issues = reader.requiredArray("issues");
  for (std::size_t i = 0; i < issues.size(); ++i) {
    validation.issues.push_back(
        rigidArticulationValidationIssueFromJson(issues.at(i), issues.elementPath(i)));
  }
  return validation;
}

nlohmann::json toJson(const RigidArticulationDescriptor& descriptor) {
  nlohmann::json result{{"schemaVersion", descriptor.schemaVersion},
                        {"modelSHA256", descriptor.modelSHA256},
                        {"rootNodeName", descriptor.rootNodeName},
                        {"pivotNodeName", descriptor.pivotNodeName},
                        {"fixedPartNodeNames", descriptor.fixedPartNodeNames},
                        {"movingPartNodeNames", descriptor.movingPartNodeNames},
                        {"axis", rawValue(descriptor.axis)},
                        {"validation", toJson(descriptor.validation)},
                        {"fingerprint", descriptor.fingerprint}};
  if (descriptor.pivotPartNodeName) {
    result["pivotPartNodeName"] = *descriptor.pivotPartNodeName;
  }
  return result;
}

RigidArticulationDescriptor rigidArticulationDescriptorFromJson(const nlohmann::json& value,
                                                                const std::string& path) {
  const json::ObjectReader reader(value, path);
  RigidArticulationDescriptor values;
  values.schemaVersion = reader.requiredInteger<std::int64_t>("schemaVersion");
  values.modelSHA256 = reader.requiredString("modelSHA256");
  values.rootNodeName = reader.requiredString("rootNodeName");
  values.pivotNodeName = reader.requiredString("pivotNodeName");
  values.fixedPartNodeNames = stringList(reader, "fixedPartNodeNames");
  values.pivotPartNodeName = reader.optionalString("pivotPartNodeName");
  values.movingPartNodeNames = stringList(reader, "movingPartNodeNames");
  values.axis = axisValue(reader);
  values.validation = rigidArticulationValidationFromJson(reader.require("validation"),
                                                          reader.keyPath("validation"));
  return constructRigidArticulationDescriptor(std::move(values));
}

nlohmann::json toJson(const RigidArticulationBinding& binding) {
  nlohmann::json result{{"modelInstanceID", binding.modelInstanceID},
                        {"descriptorFingerprint", binding.descriptorFingerprint},
                        {"rootPath", toJson(binding.rootPath)},
                        {"pivotPath", toJson(binding.pivotPath)},
                        {"fixedPartPaths", pathListJson(binding.fixedPartPaths)},
                        {"movingPartPaths", pathListJson(binding.movingPartPaths)},
                        {"axis", rawValue(binding.axis)},
                        {"validation", toJson(binding.validation)}};
  if (binding.pivotPartPath) {
    result["pivotPartPath"] = toJson(*binding.pivotPartPath);
  }
  return result;
}

RigidArticulationBinding rigidArticulationBindingFromJson(const nlohmann::json& value,
                                                          const std::string& path) {
  const json::ObjectReader reader(value, path);
  RigidArticulationBinding binding;
  binding.modelInstanceID = uuidValue(reader, "modelInstanceID");
  binding.descriptorFingerprint = reader.requiredString("descriptorFingerprint");
  binding.rootPath = modelNodePathFromJson(reader.require("rootPath"), reader.keyPath("rootPath"));
  binding.pivotPath =
      modelNodePathFromJson(reader.require("pivotPath"), reader.keyPath("pivotPath"));
  binding.fixedPartPaths = pathList(reader, "fixedPartPaths");
  if (const nlohmann::json* pivotPart = reader.find("pivotPartPath")) {
    binding.pivotPartPath = modelNodePathFromJson(*pivotPart, reader.keyPath("pivotPartPath"));
  }
  binding.movingPartPaths = pathList(reader, "movingPartPaths");
  binding.axis = axisValue(reader);
  binding.validation = rigidArticulationValidationFromJson(reader.require("validation"),
                                                           reader.keyPath("validation"));
  return binding;
}

nlohmann::json toJson(const RigidArticulationSession& session) {
  return nlohmann::json{
      {"id", session.id},
      {"modelInstanceID", session.modelInstanceID},
      {"pivotPath", toJson(session.pivotPath)},
      {"startingAngleDegrees", json::jsonNumberForFloat(session.startingAngleDegrees)},
      {"source", rawValue(session.source)}};
}

RigidArticulationSession rigidArticulationSessionFromJson(const nlohmann::json& value,
                                                          const std::string& path) {
  const json::ObjectReader reader(value, path);
  RigidArticulationSession session;
  session.id = uuidValue(reader, "id");
  session.modelInstanceID = uuidValue(reader, "modelInstanceID");
  session.pivotPath =
      modelNodePathFromJson(reader.require("pivotPath"), reader.keyPath("pivotPath"));
  session.startingAngleDegrees = reader.requiredFloat("startingAngleDegrees");
  const std::string source = reader.requiredString("source");
  if (source == rawValue(RigidArticulationSession::Source::inspectorSlider)) {
    session.source = RigidArticulationSession::Source::inspectorSlider;
  } else if (source == rawValue(RigidArticulationSession::Source::viewportRing)) {
    session.source = RigidArticulationSession::Source::viewportRing;
  } else {
    reader.failInvalidValue("source", "It must be \"inspectorSlider\" or \"viewportRing\".");
  }
  return session;
}

}  // namespace orvanel
