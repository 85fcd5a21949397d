#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "articulation/rigid_articulation_construction.h"
#include "platform/json/canonical_json_writer.h"
#include "platform/json/json_error.h"
#include "scene/photo_mode_options.h"
#include "scene/scene_group_transform.h"
#include "scene/viewport_interaction_mode.h"
#include "scene/viewport_model_instance.h"
#include "types/model_info.h"

namespace orvanel {
namespace {

TEST(SceneGroupTransformTest, IdentityIgnoresPivotButNoTolerance) {
  SceneGroupTransform pivoted;
  pivoted.pivot = {2, 3, 4};
  SceneGroupTransform scaled;
  scaled.scale = {1, 1, 1.0001f};
  SceneGroupTransform turned;
  turned.eulerAngles = {0, 0.0001f, 0};
  SceneGroupTransform negativeZero;
  negativeZero.eulerAngles = {-0.0f, 0, 0};
  EXPECT_TRUE(SceneGroupTransform::identity().isIdentityTransform());
  EXPECT_TRUE(pivoted.isIdentityTransform());
  EXPECT_FALSE(scaled.isIdentityTransform());
  EXPECT_FALSE(turned.isIdentityTransform());
  EXPECT_TRUE(negativeZero.isIdentityTransform());
}

TEST(SceneGroupTransformTest, JsonFormRequiresAllFourKeys) {
  nlohmann::json json = toJson(SceneGroupTransform::identity());
  EXPECT_EQ(json, nlohmann::json::parse(R"({"translation": [0, 0, 0], "eulerAngles": [0, 0, 0],
                                            "scale": [1, 1, 1], "pivot": [0, 0, 0]})"));
  EXPECT_EQ(sceneGroupTransformFromJson(json), SceneGroupTransform::identity());
  json.erase("pivot");
  EXPECT_THROW(sceneGroupTransformFromJson(json), json::JsonError);
  EXPECT_THROW(sceneGroupTransformFromJson(nlohmann::json::parse(
                   R"({"translation": [0, 0], "eulerAngles": [0, 0, 0], "scale": [1, 1, 1],
                       "pivot": [0, 0, 0]})")),
               json::JsonError);
}

TEST(PhotoModeOptionsTest, DecodingRules) {
  nlohmann::json json = toJson(PhotoModeOptions::defaultOptions());
  EXPECT_FALSE(json.contains("backgroundImageURL"));
  EXPECT_EQ(photoModeOptionsFromJson(json), PhotoModeOptions::defaultOptions());

  nlohmann::json withoutCrop = json;
  withoutCrop.erase("isCropEnabled");
  EXPECT_THROW(photoModeOptionsFromJson(withoutCrop), json::JsonError);
  nlohmann::json badMode = json;
  badMode["captureMode"] = "still";
  EXPECT_THROW(photoModeOptionsFromJson(badMode), json::JsonError);
}

TEST(ViewportInteractionModeTest, RawValuesAreCaseSensitive) {
  EXPECT_EQ(viewportInteractionModeFromRawValue("rotate"), ViewportInteractionMode::rotate);
  EXPECT_FALSE(viewportInteractionModeFromRawValue("Rotate"));
}

ViewportModelInstance sampleInstance() {
  ViewportModelInstance instance;
  instance.id = "0A1B2C3D-0000-4000-8000-00000000000F";
  instance.displayName = "box.glb";
  instance.format = ModelFormat::glb;
  instance.modelPath = "/models/box.glb";
  instance.transform.position = {1, 2, 3};
  instance.modelInfo.meshCount = 2;
  instance.modelInfo.animations.push_back({"a", "Arm: walk", 0, 1.5, 1.5, std::nullopt});
  instance.modelInfo.animationCount = 1;
  instance.modelInfo.dimensions = {1, 2, 0.5f};
  return instance;
}

bool sameInstance(const ViewportModelInstance& a, const ViewportModelInstance& b) {
  return a.id == b.id && a.libraryItemID == b.libraryItemID && a.displayName == b.displayName &&
         a.format == b.format && a.modelPath == b.modelPath &&
         a.assetDirectoryPaths == b.assetDirectoryPaths && a.transform == b.transform &&
         a.modelInfo == b.modelInfo && a.selectedAnimationID == b.selectedAnimationID &&
         a.diagnostics == b.diagnostics &&
         a.rigidArticulationDescriptor == b.rigidArticulationDescriptor &&
         a.blocksRigidArticulationInference == b.blocksRigidArticulationInference &&
         a.partPresentationState == b.partPresentationState;
}

TEST(ViewportModelInstanceTest, EncodesOptionalKeysOnlyWhenPresentAndRoundTrips) {
  ViewportModelInstance instance = sampleInstance();
  nlohmann::json json = toJson(instance);
  EXPECT_FALSE(json.contains("libraryItemID"));
  EXPECT_FALSE(json.contains("selectedAnimationID"));
  EXPECT_FALSE(json.contains("rigidArticulationDescriptor"));
  EXPECT_EQ(json["diagnostics"], nlohmann::json::array());
  EXPECT_EQ(json["blocksRigidArticulationInference"], false);
  EXPECT_TRUE(sameInstance(viewportModelInstanceFromJson(json), instance));
}

TEST(ViewportModelInstanceTest, StoredArticulationRoundTripsByteForByte) {
  ViewportModelInstance instance = sampleInstance();
  RigidArticulationDescriptor values;
  values.schemaVersion = 2;
  values.modelSHA256 = std::string(64, 'A');
  values.rootNodeName = "BoxRoot";
  values.pivotNodeName = "Lid/Pivot";
  values.fixedPartNodeNames = {"Base"};
  values.pivotPartNodeName = "Hinge";
  values.movingPartNodeNames = {"Lid"};
  values.validation.issues = {{RigidArticulationValidationIssueCode::staleDescriptor, {"z", "a"}}};
  instance.rigidArticulationDescriptor = constructRigidArticulationDescriptor(values);
  const std::string text = json::writeCanonicalJson(toJson(instance));
  const ViewportModelInstance decoded = viewportModelInstanceFromJson(nlohmann::json::parse(text));
  EXPECT_TRUE(sameInstance(decoded, instance));
  EXPECT_EQ(json::writeCanonicalJson(toJson(decoded)), text);

  nlohmann::json malformed = toJson(instance);
  malformed["rigidArticulationDescriptor"]["axis"] = "Y";
  EXPECT_THROW(viewportModelInstanceFromJson(malformed), json::JsonError);
  malformed["rigidArticulationDescriptor"] = nullptr;
  EXPECT_FALSE(viewportModelInstanceFromJson(malformed).rigidArticulationDescriptor);
}

TEST(ViewportModelInstanceTest, DecodingDefaultsAndRequiredKeys) {
  nlohmann::json json = toJson(sampleInstance());
  for (const char* key :
       {"diagnostics", "blocksRigidArticulationInference", "partPresentationState"}) {
    json.erase(key);
  }
  ViewportModelInstance decoded = viewportModelInstanceFromJson(json);
  EXPECT_TRUE(decoded.diagnostics.empty());
  EXPECT_FALSE(decoded.blocksRigidArticulationInference);
  EXPECT_EQ(decoded.partPresentationState, PartPresentationState::defaultState());

  for (const char* key : {"modelInfo", "transform", "id", "assetDirectoryPaths"}) {
    nlohmann::json missing = toJson(sampleInstance());
    missing.erase(key);
    EXPECT_THROW(viewportModelInstanceFromJson(missing), json::JsonError) << key;
  }
  nlohmann::json upperFormat = toJson(sampleInstance());
  upperFormat["format"] = "GLB";
  EXPECT_THROW(viewportModelInstanceFromJson(upperFormat), json::JsonError);
}

TEST(ViewportModelInstanceTest, ResolvesPathsAgainstBase) {
  ViewportModelInstance instance;
  instance.assetDirectoryPaths = {"/Users/a/tex", "Users/a/tex", "tex"};
  auto fromRoot = instance.resolvedAssetDirectories("/");
  EXPECT_EQ(fromRoot[0], "/Users/a/tex");
  EXPECT_EQ(fromRoot[1], "/Users/a/tex");
  EXPECT_EQ(instance.resolvedAssetDirectories("/work")[2], "/work/tex");
}

TEST(ModelInfoTest, JsonRequiresEveryKeyButFramesPerSecond) {
  ModelInfo info = sampleInstance().modelInfo;
  info.animations[0].framesPerSecond = 30;
  nlohmann::json json = toJson(info);
  EXPECT_EQ(modelInfoFromJson(json), info);
  json["animations"][0].erase("framesPerSecond");
  EXPECT_FALSE(modelInfoFromJson(json).animations[0].framesPerSecond);
  json.erase("textureCount");
  EXPECT_THROW(modelInfoFromJson(json), json::JsonError);
}

}  // namespace
}  // namespace orvanel
