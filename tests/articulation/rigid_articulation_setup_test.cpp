// The set-up at load: where the descriptor comes from, what is stored, and the one diagnostic.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "articulation/rigid_articulation_setup.h"
#include "hinge_scene_fixture.h"
#include "import/model_file_sha256.h"
#include "platform/fs/owned_directory.h"
#include "producer_report_fixture.h"

namespace orvanel {
namespace {

using Code = RigidArticulationValidationIssueCode;
using testing::HingeScene;

class RigidArticulationSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(model_, std::ios::binary) << "model bytes";
    hash_ = import::sha256OfFile(model_);
  }

  RigidArticulationSetupRequest request() const {
    RigidArticulationSetupRequest request;
    request.modelID = "M";
    request.modelPath = model_;
    request.format = ModelFormat::glb;
    request.rootNode = scene_.instance;
    return request;
  }

  RigidArticulationDescriptor persisted(std::int64_t version = 1) const {
    RigidArticulationDescriptor descriptor = testing::hingeDescriptor();
    descriptor.modelSHA256 = hash_;
    descriptor.schemaVersion = version;
    return constructRigidArticulationDescriptor(descriptor);
  }

  // The code of the one diagnostic, or "" for none; fails on more than one.
  std::string setUp(const RigidArticulationSetupRequest& request) {
    runtime_ = scene_.runtime();
    const auto diagnostics = setUpRigidArticulation(request, runtime_, state_);
    EXPECT_LE(diagnostics.size(), 1u);
    if (diagnostics.empty()) {
      return "";
    }
    last_ = diagnostics[0];
    return diagnostics[0].code;
  }

  fs::OwnedDirectory folder_ = fs::OwnedDirectory::createTemporary("articulation-setup-");
  std::filesystem::path model_ = folder_.path() / "cabinet.glb";
  std::string hash_;
  HingeScene scene_;
  ScenePartRuntime runtime_;
  RigidArticulationState state_;
  ModelLoadDiagnostic last_;
};

TEST_F(RigidArticulationSetupTest, InferredHingeBindsAndKeepsThePivotUntouchedAtAngleZero) {
  const glm::dmat4 base = scene_.pivot->transform();
  EXPECT_EQ(setUp(request()), "");
  ASSERT_TRUE(state_.binding);
  EXPECT_EQ(state_.descriptor->modelSHA256, hash_);
  EXPECT_EQ(runtime_.presentation.articulationFingerprint, state_.binding->descriptorFingerprint);
  EXPECT_EQ(state_.pivotBaseTransform, base);
  EXPECT_EQ(scene_.pivot->transform(), base);
}

TEST_F(RigidArticulationSetupTest, StoredAngleSurvivesOnlyForTheSameHinge) {
  EXPECT_EQ(setUp(request()), "");
  const std::string fingerprint = state_.binding->descriptorFingerprint;
  for (const auto& [stored, expected] : std::vector<std::pair<std::optional<std::string>, float>>{
           {fingerprint, 30.0f}, {std::nullopt, 30.0f}, {"another hinge", 0.0f}}) {
    PartPresentationState presentation;
    presentation.articulationFingerprint = stored;
    presentation.articulationAngleDegrees = 30.0f;
    runtime_ = buildScenePartRuntime(*scene_.instance, presentation);
    state_ = {};
    scene_.pivot->setOrientation(glm::dquat(1, 0, 0, 0));
    setUpRigidArticulation(request(), runtime_, state_);
    EXPECT_EQ(runtime_.presentation.articulationAngleDegrees, expected);
    EXPECT_NEAR(glm::angle(scene_.pivot->orientation()), glm::radians(expected), 1e-6);
  }
}

TEST_F(RigidArticulationSetupTest, EachPathGivesItsDiagnosticAndStoresWhatItShould) {
  // Other formats and animated models cannot evaluate a persisted descriptor: it is kept as it
  // came, with the blocking flag passed in.
  auto obj = request();
  obj.format = ModelFormat::gltf;
  obj.persistedDescriptor = persisted();
  obj.blocksInference = true;
  EXPECT_EQ(setUp(obj), "");
  EXPECT_EQ(state_.descriptor, obj.persistedDescriptor);
  EXPECT_TRUE(state_.blocksInference);

  state_ = {};
  auto animated = request();
  animated.modelInfo.animationCount = 1;
  animated.persistedDescriptor = persisted();
  EXPECT_EQ(setUp(animated), "articulation.rigid-unavailable");
  EXPECT_EQ(last_.severity, ModelDiagnosticSeverity::info);
  EXPECT_EQ(state_.descriptor, animated.persistedDescriptor);
  EXPECT_FALSE(state_.binding);

  // A skinner anywhere in the scene is enough, and the model is not even hashed.
  state_ = {};
  auto skinned = request();
  skinned.modelPath = folder_.path() / "missing.glb";
  scene_.lid->setSkinner(sg::Skinner::make());
  EXPECT_EQ(setUp(skinned), "articulation.rigid-unavailable");
  scene_.lid->setSkinner(nullptr);

  state_ = {};
  animated.persistedDescriptor = persisted(2);
  EXPECT_EQ(setUp(animated), "articulation.descriptor-schema-unsupported");
  EXPECT_TRUE(state_.blocksInference);
  EXPECT_EQ(state_.descriptor->validation.issues.back().code, Code::unsupportedSchema);

  state_ = {};
  auto unhashable = request();
  unhashable.modelPath = folder_.path() / "missing.glb";
  unhashable.persistedDescriptor = persisted();
  EXPECT_EQ(setUp(unhashable), "articulation.model-hash");
  EXPECT_EQ(state_.descriptor, unhashable.persistedDescriptor);

  state_ = {};
  auto blocked = request();
  blocked.blocksInference = true;
  EXPECT_EQ(setUp(blocked), "articulation.report-invalid");
  EXPECT_EQ(last_.message,
            "An invalid articulation report prevents automatic hierarchy detection.");
  EXPECT_FALSE(last_.resourcePath);
  EXPECT_FALSE(state_.binding);

  state_ = {};
  auto stale = request();
  RigidArticulationDescriptor other = persisted();
  other.modelSHA256 = std::string(64, 'f');
  other.validation.issues = {{Code::staleDescriptor, {"x"}}};
  stale.persistedDescriptor = other;
  EXPECT_EQ(setUp(stale), "articulation.stale-descriptor");
  EXPECT_EQ(state_.descriptor, other);
  EXPECT_FALSE(state_.binding);

  state_ = {};
  auto matching = request();
  matching.persistedDescriptor = persisted();
  EXPECT_EQ(setUp(matching), "");
  EXPECT_TRUE(state_.binding);

  state_ = {};
  scene_.lid->addChild(testing::partNode("Knob", true));
  EXPECT_EQ(setUp(request()), "articulation.hierarchy-invalid");
  EXPECT_EQ(state_.descriptor->validation.issues.back().code, Code::hierarchyMismatch);
  EXPECT_FALSE(state_.binding);
}

TEST_F(RigidArticulationSetupTest, StagedReportWinsOverInferenceAndAnInvalidOneBlocksIt) {
  scene_.pivot->addChild(testing::partNode("Handle", true));
  const std::filesystem::path report = folder_.path() / "cabinet.articulation.json";
  std::ofstream(report) << testing::validProducerReport().dump();
  auto staged = request();
  staged.articulationReportPath = report;
  EXPECT_EQ(setUp(staged), "");
  ASSERT_TRUE(state_.binding);
  EXPECT_EQ(state_.descriptor->validation.evidence, RigidArticulationEvidence::pipelineReport);
  EXPECT_TRUE(state_.binding->pivotPartPath);

  // Without a staged report, a file beside the model is not looked at.
  std::ofstream(report) << "not json";
  state_ = {};
  EXPECT_EQ(setUp(request()), "");
  EXPECT_EQ(state_.descriptor->validation.evidence, RigidArticulationEvidence::structuralInference);

  const std::filesystem::path fifo = folder_.path() / "fifo.articulation.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& bad : {report, fifo}) {
    state_ = {};
    staged.articulationReportPath = bad;
    EXPECT_EQ(setUp(staged), "articulation.report-invalid");
    EXPECT_EQ(last_.message, "Der Artikulationsreport ist ungültig oder passt nicht zum Modell.");
    EXPECT_EQ(last_.resourcePath, bad.filename().string());
    EXPECT_TRUE(state_.blocksInference);
    EXPECT_FALSE(state_.descriptor);
  }
}

}  // namespace
}  // namespace orvanel
