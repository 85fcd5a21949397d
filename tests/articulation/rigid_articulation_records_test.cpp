// Descriptor construction, fingerprint, validation merge and the JSON forms of the records.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "articulation/rigid_articulation_construction.h"
#include "articulation/rigid_articulation_fingerprint.h"
#include "articulation/rigid_articulation_json.h"
#include "platform/json/json_error.h"

namespace orvanel {
namespace {

using Code = RigidArticulationValidationIssueCode;
using nlohmann::json;

const std::string kHash =
    std::string("0123456789abcdef") + "0123456789abcdef" + "0123456789abcdef" + "0123456789abcdef";

RigidArticulationDescriptor boxLid() {
  RigidArticulationDescriptor values;
  values.modelSHA256 = kHash;
  values.rootNodeName = "BoxRoot";
  values.pivotNodeName = "LidPivot";
  values.fixedPartNodeNames = {"Base"};
  values.movingPartNodeNames = {"Lid"};
  return constructRigidArticulationDescriptor(values);
}

std::string record(const std::string& bytes) {
  std::string out(7, '\0');
  out.push_back(static_cast<char>(bytes.size()));
  return out + bytes;
}

TEST(RigidArticulationFingerprintTest, WorkedLayoutIsHashedByteForByte) {
  const RigidArticulationDescriptor descriptor = boxLid();
  const std::string expected = record("orvanel.rigid-articulation.v1") + record(kHash) +
                               record("BoxRoot") + record("LidPivot") + record("Base") +
                               record("") + record("Lid") + record("y") +
                               record("structuralInference");
  EXPECT_EQ(rigidArticulationFingerprintMessage(descriptor), expected);
  EXPECT_EQ(descriptor.fingerprint,
            "29fab0d320a1e3d5891c148d692b9ace00f7336b63589d2e5d250c6560e5cba1");

  RigidArticulationDescriptor variant = descriptor;
  variant.fixedPartNodeNames = {"Arm", "Base"};
  variant.schemaVersion = -1;
  const std::string message = rigidArticulationFingerprintMessage(variant);
  EXPECT_EQ(message.substr(0, 38), record("orvanel.rigid-articulation.v-1"));
  EXPECT_NE(message.find(record("Arm\x1F"
                                "Base")),
            std::string::npos);
}

TEST(RigidArticulationFingerprintTest, CoversEvidenceButNotIssues) {
  const RigidArticulationDescriptor base = boxLid();
  RigidArticulationDescriptor withIssue = base;
  withIssue.validation.issues.push_back({Code::verificationFailed, {}});
  EXPECT_EQ(constructRigidArticulationDescriptor(withIssue).fingerprint, base.fingerprint);
  RigidArticulationDescriptor fromReport = base;
  fromReport.validation.evidence = RigidArticulationEvidence::pipelineReport;
  EXPECT_NE(constructRigidArticulationDescriptor(fromReport).fingerprint, base.fingerprint);
  // An empty pivot part and none contribute the same bytes; U+001F inside a name joins alike.
  RigidArticulationDescriptor emptyPivotPart = base;
  emptyPivotPart.pivotPartNodeName = "";
  emptyPivotPart.movingPartNodeNames = {"", "Lid"};
  RigidArticulationDescriptor joined = base;
  joined.movingPartNodeNames = {"\x1FLid"};
  EXPECT_EQ(rigidArticulationFingerprint(emptyPivotPart), rigidArticulationFingerprint(joined));
}

TEST(RigidArticulationConstructionTest, NormalisesListsHashAndSchema) {
  RigidArticulationDescriptor values;
  values.schemaVersion = 2;
  values.modelSHA256 = "ABCDEF";
  values.fixedPartNodeNames = {"B", "A", "B", " A"};
  values.pivotPartNodeName = "hinge";
  values.movingPartNodeNames = {"Lid", "Hinge"};
  values.validation.issues = {{Code::hierarchyMismatch, {"b", "a"}},
                              {Code::hierarchyMismatch, {"b", "a"}}};
  const RigidArticulationDescriptor built = constructRigidArticulationDescriptor(values);
  EXPECT_EQ(built.fixedPartNodeNames, (std::vector<std::string>{" A", "A", "B"}));
  EXPECT_EQ(built.movingPartNodeNames, (std::vector<std::string>{"Hinge", "Lid", "hinge"}));
  EXPECT_EQ(built.modelSHA256, "abcdef");
  ASSERT_EQ(built.validation.issues.size(), 3u);  // stored repeats survive construction
  EXPECT_EQ(built.validation.issues[2],
            (RigidArticulationValidationIssue{Code::unsupportedSchema, {}}));

  values.validation.issues = {{Code::unsupportedSchema, {"X"}}};
  EXPECT_EQ(constructRigidArticulationDescriptor(values).validation.issues.size(), 1u);
  EXPECT_EQ(makeValidationIssue(Code::duplicateName, {"b", "a", "b"}).relatedNames,
            (std::vector<std::string>{"a", "b"}));
}

TEST(RigidArticulationMergeTest, DropsRepeatsKeepsEvidenceAndFingerprint) {
  RigidArticulationDescriptor descriptor = boxLid();
  descriptor.validation.evidence = RigidArticulationEvidence::pipelineReport;
  descriptor = constructRigidArticulationDescriptor(descriptor);
  const RigidArticulationValidationIssue ab{Code::hierarchyMismatch, {"a", "b"}};
  const RigidArticulationValidationIssue ba{Code::hierarchyMismatch, {"b", "a"}};
  const RigidArticulationDescriptor merged = descriptorWithValidation(descriptor, {ab, ba, ab});
  EXPECT_EQ(merged.validation.issues, (std::vector<RigidArticulationValidationIssue>{ab, ba}));
  EXPECT_EQ(merged.validation.evidence, RigidArticulationEvidence::pipelineReport);
  EXPECT_EQ(merged.fingerprint, descriptor.fingerprint);
  EXPECT_EQ(descriptorWithValidation(merged, {}), descriptor);

  RigidArticulationDescriptor version2 = descriptor;
  version2.schemaVersion = 2;
  EXPECT_EQ(descriptorWithValidation(version2, {}).validation.issues,
            (std::vector<RigidArticulationValidationIssue>{{Code::unsupportedSchema, {}}}));
}

json descriptorDocument() {
  return json{{"schemaVersion", 1},
              {"modelSHA256", "ABCDEF"},
              {"rootNodeName", "BoxRoot"},
              {"pivotNodeName", "LidPivot"},
              {"fixedPartNodeNames", {"Base"}},
              {"pivotPartNodeName", "Hinge"},
              {"movingPartNodeNames", {"Lid"}},
              {"axis", "y"},
              {"validation",
               {{"evidence", "pipelineReport"},
                {"issues", {{{"code", "staleDescriptor"}, {"relatedNames", {"z", "a"}}}}}}},
              {"fingerprint", "not the fingerprint"}};
}

TEST(RigidArticulationJsonTest, DecodingEndsInTheConstructionRuleAndEncodingWritesStoredValues) {
  const RigidArticulationDescriptor decoded =
      rigidArticulationDescriptorFromJson(descriptorDocument());
  EXPECT_EQ(decoded.movingPartNodeNames, (std::vector<std::string>{"Hinge", "Lid"}));
  EXPECT_EQ(decoded.modelSHA256, "abcdef");
  EXPECT_EQ(decoded.validation.issues[0].relatedNames, (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(decoded.fingerprint, rigidArticulationFingerprint(decoded));
  const json encoded = toJson(decoded);
  EXPECT_EQ(encoded["fingerprint"], decoded.fingerprint);
  EXPECT_EQ(rigidArticulationDescriptorFromJson(encoded), decoded);

  json noPivotPart = descriptorDocument();
  noPivotPart["pivotPartNodeName"] = nullptr;
  noPivotPart.erase("fingerprint");
  const RigidArticulationDescriptor without = rigidArticulationDescriptorFromJson(noPivotPart);
  EXPECT_FALSE(without.pivotPartNodeName);
  EXPECT_FALSE(toJson(without).contains("pivotPartNodeName"));

  json version2 = descriptorDocument();
  version2["schemaVersion"] = 2;
  EXPECT_EQ(rigidArticulationDescriptorFromJson(version2).validation.issues.back().code,
            Code::unsupportedSchema);
}

TEST(RigidArticulationJsonTest, MalformedDescriptorsFailDecoding) {
  const std::vector<std::pair<std::string, json>> cases = {
      {"/schemaVersion", 1.5},
      {"/schemaVersion", "1"},
      {"/modelSHA256", nullptr},
      {"/axis", "Y"},
      {"/fixedPartNodeNames", json::array({1})},
      {"/validation/evidence", "inference"},
      {"/validation/issues/0/code", "StaleDescriptor"},
      {"/validation/issues", nullptr},
  };
  for (const auto& [pointer, value] : cases) {
    json document = descriptorDocument();
    document[json::json_pointer(pointer)] = value;
    EXPECT_THROW(rigidArticulationDescriptorFromJson(document), orvanel::json::JsonError)
        << pointer;
  }
  json missing = descriptorDocument();
  missing.erase("validation");
  EXPECT_THROW(rigidArticulationDescriptorFromJson(missing), orvanel::json::JsonError);
}

TEST(RigidArticulationJsonTest, BindingAndSessionRoundTripAndRefuseBadValues) {
  const ModelNodePath root({ModelNodePath::Component(ModelNodeSourceID("gltf:0"), "BoxRoot")});
  RigidArticulationBinding binding;
  binding.modelInstanceID = "0A1B2C3D-0000-4000-8000-00000000000E";
  binding.rootPath = root;
  binding.pivotPath = root.appending({ModelNodeSourceID("gltf:2"), "LidPivot"});
  binding.movingPartPaths = {binding.pivotPath.appending({ModelNodeSourceID("gltf:3"), "Lid"})};
  binding.fixedPartPaths = {root.appending({ModelNodeSourceID("gltf:9"), "Z"}),
                            root.appending({ModelNodeSourceID("gltf:1"), "A"})};
  json encoded = toJson(binding);
  EXPECT_FALSE(encoded.contains("pivotPartPath"));
  EXPECT_EQ(rigidArticulationBindingFromJson(encoded), binding);  // unsorted paths kept
  encoded["axis"] = "Y";
  EXPECT_THROW(rigidArticulationBindingFromJson(encoded), orvanel::json::JsonError);

  RigidArticulationSession session{"0A1B2C3D-0000-4000-8000-00000000000F", binding.modelInstanceID,
                                   binding.pivotPath, -0.0f,
                                   RigidArticulationSession::Source::viewportRing};
  json sessionJson = toJson(session);
  EXPECT_EQ(sessionJson["source"], "viewportRing");
  RigidArticulationSession decoded = rigidArticulationSessionFromJson(sessionJson);
  decoded.startingAngleDegrees = 0.0f;
  EXPECT_EQ(decoded, session);  // -0 equals +0
  sessionJson["source"] = "ViewportRing";
  EXPECT_THROW(rigidArticulationSessionFromJson(sessionJson), orvanel::json::JsonError);
}

}  // namespace
}  // namespace orvanel
