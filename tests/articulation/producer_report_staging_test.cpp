// Staging a producer's report through the import service with discovery on.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "articulation/producer_report_staging.h"
#include "import/common/model_import_error.h"
#include "import/model_import_service.h"
#include "platform/fs/owned_directory.h"
#include "producer_report_fixture.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

class ProducerReportStagingTest : public ::testing::Test {
 protected:
  ProducerReportStagingTest() {
    stdfs::create_directories(models_);
    stdfs::create_directories(extra_);
    std::ofstream(model_, std::ios::binary) << "glTF";
  }

  orvanel::import::ImportedModel import(const std::vector<stdfs::path>& selection,
                                        bool allowsDiscovered = true) {
    orvanel::import::ModelImportService::Settings settings =
        orvanel::import::ModelImportService::commandLineSettings();
    settings.discoversArticulationReports = true;
    const import::ModelImportService service(settings, std::make_shared<ProducerReportStaging>());
    return service.importModel(selection, folder_.path() / ("root" + std::to_string(++imports_)),
                               {extra_}, allowsDiscovered);
  }

  static std::vector<std::string> codes(const import::ImportedModel& imported) {
    std::vector<std::string> result;
    for (const auto& diagnostic : imported.diagnostics)
      result.push_back(diagnostic.code);
    return result;
  }

  fs::OwnedDirectory folder_ = fs::OwnedDirectory::createTemporary("report-staging-");
  stdfs::path models_ = folder_.path() / "models";
  stdfs::path extra_ = folder_.path() / "extra";
  stdfs::path model_ = models_ / "Robot.GLB";
  int imports_ = 0;
};

TEST_F(ProducerReportStagingTest, NamesFollowTheModelAndOnlyFbxAndGlbHaveOne) {
  EXPECT_EQ(articulationReportFileName("/a/Robot.GLB"), "Robot.articulation.json");
  EXPECT_EQ(articulationReportFileName("/a/wheel.mk2.fbx"), "wheel.mk2.articulation.json");
  EXPECT_FALSE(articulationReportFileName("/a/box.obj"));
  EXPECT_FALSE(articulationReportFileName("/a/box.gltf"));
}

TEST_F(ProducerReportStagingTest, ReportBesideTheModelIsStagedAndReadAgainstTheStagedHash) {
  std::ofstream(models_ / "robot.articulation.json") << "{}";  // letter case differs: ignored
  orvanel::import::ImportedModel imported = import({model_});
  EXPECT_FALSE(imported.articulationReportPath);
  EXPECT_FALSE(imported.blocksRigidArticulationInference);

  std::ofstream(models_ / "Robot.articulation.json") << testing::validProducerReport().dump();
  imported = import({model_});
  ASSERT_TRUE(imported.articulationReportPath);
  EXPECT_EQ(imported.articulationReportPath->parent_path(), imported.importRoot);
  ASSERT_TRUE(imported.rigidArticulationDescriptor);
  EXPECT_EQ(imported.rigidArticulationDescriptor->modelSHA256, imported.modelSHA256);
  EXPECT_TRUE(codes(imported).empty());

  std::ofstream(models_ / "Robot.articulation.json") << "not json";
  imported = import({model_});
  EXPECT_TRUE(imported.articulationReportPath);  // staged, but refused by the reader
  EXPECT_FALSE(imported.rigidArticulationDescriptor);
  EXPECT_TRUE(imported.blocksRigidArticulationInference);
  ASSERT_EQ(codes(imported), std::vector<std::string>{"articulation.report-invalid"});
  EXPECT_EQ(imported.diagnostics[0].message,
            "The articulation report is invalid or does not match the model.");
  EXPECT_EQ(imported.diagnostics[0].format, ModelFormat::glb);
}

TEST_F(ProducerReportStagingTest, FoundReportsThatCannotBeStagedWarnAndBlock) {
  ASSERT_EQ(::mkfifo((models_ / "Robot.articulation.json").c_str(), 0600), 0);
  std::ofstream(extra_ / "Robot.articulation.json") << testing::validProducerReport().dump();
  orvanel::import::ImportedModel imported = import({model_});
  // The FIFO is refused at once; the report in the asset folder is staged after it.
  EXPECT_EQ(codes(imported), std::vector<std::string>{"articulation.report-invalid"});
  EXPECT_EQ(imported.diagnostics[0].resourcePath, "Robot.articulation.json");
  EXPECT_TRUE(imported.rigidArticulationDescriptor);
  EXPECT_FALSE(imported.blocksRigidArticulationInference);

  imported = import({model_}, false);
  EXPECT_EQ(codes(imported), std::vector<std::string>{"articulation.report-ambiguous"});
  EXPECT_FALSE(imported.articulationReportPath);
  EXPECT_TRUE(imported.blocksRigidArticulationInference);
}

TEST_F(ProducerReportStagingTest, SelectedReportThatCannotBeStagedEndsTheImport) {
  const stdfs::path selected = folder_.path() / "Robot.articulation.json";
  std::ofstream(selected, std::ios::binary) << std::string(4'194'305, ' ');
  try {
    import({model_, selected});
    FAIL() << "the import went on";
  } catch (const import::ModelImportError& error) {
    EXPECT_EQ(error.kind(), import::ModelImportError::Kind::articulationReportTooLarge);
    EXPECT_EQ(error.maximumByteCount(), 4'194'304);
  }
  std::ofstream(selected, std::ios::binary) << std::string(4'194'304, ' ');
  EXPECT_TRUE(import({model_, selected}).articulationReportPath);
}

}  // namespace
}  // namespace orvanel
