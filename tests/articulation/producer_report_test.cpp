// The producer report reader's contract, one broken field at a time, and the report file read.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "articulation/articulation_report_file.h"
#include "articulation/rigid_articulation_report_adapter.h"
#include "import/common/model_import_error.h"
#include "platform/fs/file_error.h"
#include "platform/fs/owned_directory.h"
#include "producer_report_fixture.h"

namespace orvanel {
namespace {

using Kind = RigidArticulationReportError::Kind;
using nlohmann::json;

const std::string kHash(64, 'C');

std::optional<Kind> refusal(const std::string& data, const std::string& hash = kHash) {
  try {
    decodeRigidArticulationReport(data, hash);
    return std::nullopt;
  } catch (const RigidArticulationReportError& error) {
    return error.kind();
  }
}

TEST(ProducerReportTest, ValidReportGivesTheExportNames) {
  const RigidArticulationDescriptor descriptor =
      decodeRigidArticulationReport(testing::validProducerReport().dump(), kHash);
  EXPECT_EQ(descriptor.modelSHA256, std::string(64, 'c'));
  EXPECT_EQ(descriptor.rootNodeName, "BoxRoot");
  EXPECT_EQ(descriptor.fixedPartNodeNames, std::vector<std::string>{"Base"});
  EXPECT_EQ(descriptor.pivotPartNodeName, "Lid");
  EXPECT_EQ(descriptor.movingPartNodeNames, (std::vector<std::string>{"Handle", "Lid"}));
  EXPECT_EQ(descriptor.validation.evidence, RigidArticulationEvidence::pipelineReport);
  EXPECT_TRUE(descriptor.validation.issues.empty());
}

TEST(ProducerReportTest, EachBrokenContractGivesItsError) {
  struct Case {
    const char* pointer;
    json value;  // null with `remove`: the key is taken away
    bool remove;
    std::optional<Kind> expected;
  };
  const Case cases[] = {
      {"/schema", nullptr, true, Kind::unsupportedSchema},
      {"/status", "Success", false, Kind::unsuccessfulStatus},
      {"/plan", nullptr, false, Kind::invalidAssignment},
      {"/verification", nullptr, true, Kind::invalidAssignment},
      {"/plan/pivot_part", "  ", false, Kind::invalidAssignment},
      {"/plan/root_name", " BoxRoot\n", false, std::nullopt},
      {"/plan/fixed_parts", json::array(), false, Kind::invalidAssignment},
      {"/plan/rotating_parts", {" "}, false, Kind::invalidAssignment},
      {"/plan/rotating_parts", {"handle", "lid"}, false, Kind::duplicateName},
      {"/plan/rotating_parts", {"Base"}, false, Kind::duplicateName},
      {"/plan/pivot_node_name", "boxroot", false, Kind::duplicateName},
      {"/plan/unity_rotation_axis", "y", false, std::nullopt},
      {"/plan/unity_rotation_axis", " Y", false, Kind::unsupportedAxis},
      {"/plan/unity_rotation_axis", nullptr, true, Kind::unsupportedAxis},
      {"/plan/requires_blender", false, false, Kind::invalidPayload},
      {"/plan/network_required", nullptr, true, Kind::invalidPayload},
      {"/plan/source_mode", "Multi_Object", false, Kind::invalidPayload},
      {"/result/source_mode", "part_files", false, Kind::invalidPayload},
      {"/plan/export_names/extra", "Extra", false, Kind::invalidAssignment},
      {"/plan/export_names/handle", " ", false, Kind::invalidAssignment},
      {"/plan/export_names/handle", "base", false, Kind::duplicateName},
      {"/plan/export_names/handle", "BOXROOT", false, Kind::duplicateName},
      {"/result/mesh_count", "3", false, Kind::invalidPayload},
      {"/result/mesh_names", {"Base", "Lid", "Handle"}, false, Kind::invalidPayload},
      {"/result/armature_count", 1, false, Kind::armaturePresent},
      {"/result/armature_count", -1, false, Kind::invalidPayload},
      {"/result/hierarchy/LidPivot", {"Handle", "Lid"}, false, std::nullopt},
      {"/result/hierarchy/LidPivot", {"Lid", "Lid"}, false, Kind::invalidHierarchy},
      {"/result/hierarchy/Extra", json::array(), false, Kind::invalidHierarchy},
      {"/verification/passed", false, false, Kind::verificationFailed},
      {"/verification/missing", nullptr, true, Kind::verificationFailed},
      {"/verification/armature_count", 1, false, Kind::armaturePresent},
  };
  for (const Case& c : cases) {
    json report = testing::validProducerReport();
    const json::json_pointer pointer(c.pointer);
    if (c.remove) {
      report[pointer.parent_pointer()].erase(pointer.back());
    } else {
      report[pointer] = c.value;
    }
    EXPECT_EQ(refusal(report.dump()), c.expected) << c.pointer << " = " << c.value;
  }
}

TEST(ProducerReportTest, TieRulesAndWhatComesFirst) {
  json report = testing::validProducerReport();
  report["result"]["schema"] = "other";
  report["result"]["armature_count"] = 2;
  EXPECT_EQ(refusal(report.dump()), Kind::armaturePresent);
  report["result"]["armature_count"] = 0;
  EXPECT_EQ(refusal(report.dump()), Kind::invalidPayload);
  // The hash is checked before the data is looked at.
  EXPECT_EQ(refusal("not json", std::string(63, 'a')), Kind::invalidModelSHA256);
  EXPECT_EQ(refusal(testing::validProducerReport().dump(), std::string(63, 'a') + "g"),
            Kind::invalidModelSHA256);
  for (const std::string data : {"", "not json", "[]"}) {
    EXPECT_EQ(refusal(data), Kind::invalidPayload) << data;
  }
}

TEST(ProducerReportTest, WithTwoBrokenContractsTheEarlierCheckDecides) {
  struct Change {
    const char* pointer;
    json value;
  };
  struct Case {
    Change earlier, later;
    Kind expected;
  };
  const Case cases[] = {
      {{"/schema", "v2"}, {"/status", "failed"}, Kind::unsupportedSchema},
      {{"/plan/rotating_parts", {"Base"}}, {"/plan/unity_rotation_axis", "Z"}, Kind::duplicateName},
      {{"/plan/unity_rotation_axis", "Z"},
       {"/plan/requires_blender", false},
       Kind::unsupportedAxis},
      {{"/plan/unity_rotation_axis", "Z"}, {"/plan/source_mode", "blend"}, Kind::unsupportedAxis},
      {{"/plan/network_required", true},
       {"/plan/export_names", json::object()},
       Kind::invalidPayload},
      {{"/plan/export_names/handle", "Lid"}, {"/result/schema", "other"}, Kind::duplicateName},
      {{"/result/mesh_count", 2}, {"/result/hierarchy/LidPivot", {"Lid"}}, Kind::invalidPayload},
      {{"/result/hierarchy/LidPivot", {"Lid"}},
       {"/verification/armature_count", 1},
       Kind::invalidHierarchy},
  };
  for (const Case& c : cases) {
    json report = testing::validProducerReport();
    report[json::json_pointer(c.earlier.pointer)] = c.earlier.value;
    report[json::json_pointer(c.later.pointer)] = c.later.value;
    EXPECT_EQ(refusal(report.dump()), c.expected)
        << c.earlier.pointer << " and " << c.later.pointer;
  }
}

TEST(ProducerReportTest, CanonicallyEquivalentSpellingsAreOneName) {
  const std::string composed = "T\xC3\xBCr";     // T, u with diaeresis, r
  const std::string decomposed = "Tu\xCC\x88r";  // T, u, combining diaeresis, r
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, json>> changes;
    std::optional<Kind> expected;
  };
  const Case cases[] = {
      {"root and pivot node",
       {{"/plan/root_name", composed}, {"/plan/pivot_node_name", decomposed}},
       Kind::duplicateName},
      {"fixed and rotating part",
       {{"/plan/fixed_parts", {composed}}, {"/plan/rotating_parts", {decomposed}}},
       Kind::duplicateName},
      {"two export names",
       {{"/plan/export_names/base", composed}, {"/plan/export_names/handle", decomposed}},
       Kind::duplicateName},
      {"a part looked up in the other spelling",
       {{"/plan/fixed_parts", {composed}},
        {"/plan/export_names", {{decomposed, "Base"}, {"lid", "Lid"}, {"handle", "Handle"}}},
        {"/result/mesh_names", {decomposed, "lid", "handle"}}},
       std::nullopt},
      {"the root looked up in the hierarchy in the other spelling",
       {{"/plan/root_name", composed},
        {"/result/hierarchy",
         {{decomposed, {"LidPivot", "Base"}}, {"LidPivot", {"Lid", "Handle"}}}}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    json report = testing::validProducerReport();
    for (const auto& [pointer, value] : c.changes) {
      report[json::json_pointer(pointer)] = value;
    }
    EXPECT_EQ(refusal(report.dump()), c.expected) << c.name;
  }
}

TEST(ArticulationReportFileTest, OutcomesByWhatLiesAtThePlace) {
  const fs::OwnedDirectory folder = fs::OwnedDirectory::createTemporary("report-file-");
  const auto path = [&](const char* name) { return folder.path() / name; };
  EXPECT_EQ(articulationReportLocation("/m/wheel.mk2.glb"), "/m/wheel.mk2.articulation.json");
  EXPECT_EQ(articulationReportLocation("/m/chair"), "/m/chair.articulation.json");

  EXPECT_FALSE(articulationReportDataIfPresent(path("none.articulation.json")));
  EXPECT_FALSE(articulationReportDataIfPresent(path("gone/x.articulation.json")));
  std::ofstream(path("empty.json")).close();
  EXPECT_EQ(articulationReportDataIfPresent(path("empty.json")), "");
  std::ofstream(path("limit.json"), std::ios::binary)
      << std::string(kArticulationReportByteLimit, ' ');
  EXPECT_EQ(articulationReportDataIfPresent(path("limit.json"))->size(),
            kArticulationReportByteLimit);

  const auto refusedAs =
      [&](const std::filesystem::path& report) -> std::optional<import::ModelImportError::Kind> {
    try {
      articulationReportDataIfPresent(report);
    } catch (const import::ModelImportError& error) {
      return error.kind();
    }
    return std::nullopt;
  };
  std::ofstream(path("over.json"), std::ios::binary)
      << std::string(kArticulationReportByteLimit + 1, ' ');
  EXPECT_EQ(refusedAs(path("over.json")),
            orvanel::import::ModelImportError::Kind::articulationReportTooLarge);
  std::filesystem::create_symlink(path("limit.json"), path("link.json"));
  std::filesystem::create_symlink(path("nowhere"), path("dangling.json"));
  EXPECT_EQ(refusedAs(path("link.json")), import::ModelImportError::Kind::symbolicLinkNotAllowed);
  EXPECT_EQ(refusedAs(path("dangling.json")),
            orvanel::import::ModelImportError::Kind::symbolicLinkNotAllowed);
  std::filesystem::create_directory(path("folder.json"));
  EXPECT_EQ(refusedAs(path("folder.json")),
            orvanel::import::ModelImportError::Kind::invalidArticulationReport);
  // A FIFO is refused at once instead of blocking the load.
  ASSERT_EQ(::mkfifo(path("fifo.json").c_str(), 0600), 0);
  EXPECT_EQ(refusedAs(path("fifo.json")),
            orvanel::import::ModelImportError::Kind::invalidArticulationReport);
  if (::geteuid() != 0) {
    std::filesystem::permissions(path("empty.json"), std::filesystem::perms::none);
    EXPECT_THROW(articulationReportDataIfPresent(path("empty.json")), fs::FileError);
  }
}

}  // namespace
}  // namespace orvanel
