// The FBX roads of the controller: installing the FBX scene builder's result, and the
// statistics and diagnostics taken from it.
#include "import/fbx/fbx_fallback_scene_loader.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

const double* numberValue(const FbxAnimationDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return nullptr;
  }
  return std::get_if<double>(&found->second);
}

const std::string* textValue(const FbxAnimationDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return nullptr;
  }
  return std::get_if<std::string>(&found->second);
}

constexpr const char* kMaterialFallbackMessage =
    "Some FBX geometry has no usable material or color data. Orvanel uses opaque white for "
    "vertex-colored geometry and opaque neutral gray otherwise.";

}  // namespace

FbxFallbackMetadata SceneController::fallbackMetadata(const FbxFallbackLoadResult& result) {
  FbxFallbackMetadata metadata;
  metadata.skeletonCount = result.skeletonCount();
  metadata.boneCount = result.boneCount();
  metadata.animationPlayer = result.animationPlayer();
  const auto& dictionaries = result.animations();
  for (std::size_t i = 0; i < dictionaries.size(); ++i) {
    const FbxAnimationDictionary& dictionary = dictionaries[i];
    ModelAnimationInfo info;
    const std::string* name = textValue(dictionary, "name");
    info.name = name ? *name : "Animation " + std::to_string(i + 1);
    const double* start = numberValue(dictionary, "startTime");
    info.startTime = start ? *start : 0.0;
    const double* end = numberValue(dictionary, "endTime");
    info.endTime = end ? *end : info.startTime;
    if (const double* duration = numberValue(dictionary, "duration")) {
      info.duration = *duration;
    } else {
      double difference = info.endTime - info.startTime;
      info.duration = difference >= 0.0 ? difference : 0.0;
    }
    if (const double* fps = numberValue(dictionary, "framesPerSecond")) {
      info.framesPerSecond = *fps;
    }
    const std::string* id = textValue(dictionary, "id");
    info.id = id ? *id : std::to_string(i) + "-" + info.name;
    metadata.animations.push_back(std::move(info));
  }
  return metadata;
}

std::vector<ModelLoadDiagnostic> SceneController::fbxDiagnostics(
    const FbxFallbackLoadResult& result) {
  std::vector<ModelLoadDiagnostic> diagnostics;
  for (const std::string& text : result.diagnostics()) {
    diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning,
                                              "fbx.material-resource", ModelFormat::fbx, text,
                                              std::nullopt));
  }
  if (result.usedMaterialFallback()) {
    diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning,
                                              "fbx.material-fallback", ModelFormat::fbx,
                                              kMaterialFallbackMessage, std::nullopt));
  }
  return diagnostics;
}

void SceneController::loadFbxFallbackScene(
    const FbxFallbackLoadResult& result, const std::filesystem::path& modelURL,
    const std::vector<std::filesystem::path>& assetDirectories,
    const std::optional<std::filesystem::path>& articulationReportURL) {
  stopAnimation();
  clearModelContents();
  ViewportModelInstance instance =
      ViewportModelInstance::forWholeScene(modelURL, assetDirectories, ModelFormat::fbx);
  FbxFallbackMetadata metadata = fallbackMetadata(result);
  std::shared_ptr<sg::Node> root = makeModelInstanceRoot(*result.scene(), instance);
  sceneContentNode_->addChild(root);
  modelRootNodes_.push_back(root);
  collectOriginalMaterials(*root);
  ModelInfo info = calculateModelInfo({root}, metadata, instance.id);
  ScenePartRuntime runtime = makePartRuntime(*root, PartPresentationState::defaultState());
  RigidArticulationState articulation;
  std::vector<ModelLoadDiagnostic> diagnostics = fbxDiagnostics(result);
  std::vector<ModelLoadDiagnostic> articulationDiagnostics =
      configureRigidArticulation(instance.id, modelURL, ModelFormat::fbx, info, std::nullopt, false,
                                 root, runtime, articulation, articulationReportURL);
  diagnostics.insert(diagnostics.end(), articulationDiagnostics.begin(),
                     articulationDiagnostics.end());

  SceneModelEntry entry;
  entry.id = instance.id;
  entry.rootNode = root;
  entry.modelInfo = std::move(info);
  entry.fallbackAnimationPlayer = metadata.animationPlayer;
  entry.diagnostics = std::move(diagnostics);
  entry.parts = std::move(runtime);
  entry.articulation = std::move(articulation);
  modelEntries_[instance.id] = std::move(entry);
  applyPartVisibility(instance.id);
  rebuildAggregateState();
  selectModelInstance(instance.id);
  recenterScenePivotIfIdentity();
  positionCamera(modelRootNodes_);
  includesSelectionOverlayForCurrentOptions_ = true;
  applySurfaceMode(currentOptions_.surfaceMode);
  rebuildViewportOverlays();
  if (onTransformChanged) {
    onTransformChanged();
  }
}

}  // namespace orvanel
