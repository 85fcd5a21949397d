#include <utility>

#include "import/common/scene_load_error.h"
#include "import/fbx/fbx_scene_builder_error.h"
#include "import/model_scene_loading.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scene/main_thread_check.h"
#include "scene/scene_colors.h"
#include "scene/scene_controller.h"

namespace orvanel {
namespace {

// The root directory relative model and asset paths of an instance are resolved against.
const std::filesystem::path kInstanceBaseDirectory("/");

glm::dvec3 toDouble(const CodableVector3& v) {
  return glm::dvec3(static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
}

}  // namespace

void SceneController::clearModelContents() {
  scene_->rootNode()->removeAllChildren();
  modelRootNodes_.clear();
  modelEntries_.clear();
  assignPublished(PublishedProperty::diagnostics, diagnostics_, std::vector<ModelLoadDiagnostic>());
  originalMaterials_.clear();
  fallbackOriginalMaterialsByNodeName_.clear();
  nativeAnimationTargets_.clear();
  fallbackAnimationTargets_.clear();
  assignPublished(PublishedProperty::selectedModelInstanceID, selectedModelInstanceID_,
                  std::nullopt);
  assignPublished(PublishedProperty::transformTarget, transformTarget_, std::nullopt);
  sceneGroupTransform_ = SceneGroupTransform::identity();
  hasRigging_ = false;
  modelInfo_ = ModelInfo::empty();
  scene_->setBackground(kWindowBackgroundColor);
  addDefaultLights();
  addCamera(glm::dvec3(0.0, 0.4, 4.0), glm::dvec3(0.0));
  configureCompositionRoot();
}

void SceneController::markNonAddressableIfCameraOrLight(sg::Node& node) {
  if (!node.camera() && !node.light()) {
    return;
  }
  std::shared_ptr<sg::NodeMetadata> metadata = node.orvanelMetadata();
  if (!metadata) {
    metadata = sg::makeNodeMetadata();
  }
  (*metadata)["OrvanelIsNonAddressableNode"] = true;
  node.setOrvanelMetadata(metadata);
  node.setCamera(nullptr);
  node.setLight(nullptr);
}

std::shared_ptr<sg::Node> SceneController::makeModelInstanceRoot(
    sg::Scene& scene, const ViewportModelInstance& instance) {
  auto root = sg::Node::make(std::string(kModelInstanceNodePrefix) + instance.id);
  root->setPosition(toDouble(instance.transform.position));
  root->setEulerAngles(toDouble(instance.transform.eulerAngles));
  root->setScale(toDouble(instance.transform.scale));
  for (const auto& child : scene.rootNode()->removeAllChildren()) {
    root->addChild(child);
  }
  root->enumerateChildNodes([](sg::Node& node, bool&) {
    requireMainThread();
    markNonAddressableIfCameraOrLight(node);
  });
  return root;
}

void SceneController::collectOriginalMaterials(sg::Node& node) {
  node.enumerateHierarchy([this](sg::Node& visited, bool&) {
    requireMainThread();
    const auto& geometry = visited.geometry();
    if (!geometry) {
      return;
    }
    originalMaterials_[geometry.get()] = RecordedMaterials{geometry, geometry->materials()};
    if (visited.name() && visited.name()->rfind("__fbx_", 0) == 0) {
      fallbackOriginalMaterialsByNodeName_[*visited.name()] = geometry->materials();
    }
  });
}

orvanel::import::ModelSceneLoadResult SceneController::loadByFormat(
    const ViewportModelInstance& instance, const std::filesystem::path& modelFile,
    const std::vector<std::filesystem::path>& assetDirectories) {
  if (instance.format != ModelFormat::fbx) {
    return import::loadModelScene(modelFile, instance.format, assetDirectories);
  }
  try {
    return import::loadModelScene(modelFile, ModelFormat::fbx, assetDirectories);
  } catch (const import::fbx::FbxSceneBuilderError&) {
    // The builder's error is dropped: the file is reported as a format the scene loader cannot
    // read, as it has no other FBX reader to fall back on.
    throw import::SceneLoadError::unsupportedSceneFormat(ModelFormat::fbx);
  }
}

LoadedModelSummary SceneController::addModelInstance(
    const ViewportModelInstance& instance, bool resetCameraAfterLoad,
    const std::optional<std::filesystem::path>& articulationReportPath) {
  stopAnimation();
  orvanel::import::ModelSceneLoadResult loaded =
      loadByFormat(instance, instance.resolvedModelPath(kInstanceBaseDirectory),
                   instance.resolvedAssetDirectories(kInstanceBaseDirectory));
  LoadedModelSummary summary = installModelInstance(instance, std::move(loaded),
                                                    resetCameraAfterLoad, articulationReportPath);
  showInstalledScene(SceneDisplaySettings{currentOptions_, true});
  return summary;
}

LoadedModelSummary SceneController::installModelInstance(
    const ViewportModelInstance& instance, import::ModelSceneLoadResult loaded,
    bool resetCameraAfterLoad, const std::optional<std::filesystem::path>& articulationReportPath) {
  std::vector<ModelLoadDiagnostic> diagnostics = instance.diagnostics;
  const std::filesystem::path modelFile = instance.resolvedModelPath(kInstanceBaseDirectory);
  diagnostics.insert(diagnostics.end(), loaded.diagnostics.begin(), loaded.diagnostics.end());

  std::shared_ptr<sg::Node> root = makeModelInstanceRoot(*loaded.scene, instance);
  sceneContentNode_->addChild(root);
  modelRootNodes_.push_back(root);
  collectOriginalMaterials(*root);
  ModelStatistics statistics = calculateModelStatistics(
      {root}, loaded.statistics, instance.id,
      [this](const sg::Geometry& geometry) -> const std::vector<std::shared_ptr<sg::Material>>* {
        auto recorded = originalMaterials_.find(&geometry);
        return recorded != originalMaterials_.end() ? &recorded->second.materials : nullptr;
      });
  for (auto& [id, target] : statistics.nativeAnimationTargets) {
    nativeAnimationTargets_[id] = std::move(target);
  }
  for (auto& [id, target] : statistics.fallbackAnimationTargets) {
    fallbackAnimationTargets_[id] = std::move(target);
  }
  ModelInfo info = std::move(statistics.info);
  ScenePartRuntime runtime = makePartRuntime(*root, instance.partPresentationState);
  RigidArticulationState articulation;
  if (discardedPartStateCount(instance.partPresentationState, runtime.presentation) >= 1) {
    diagnostics.push_back(ModelLoadDiagnostic(
        ModelDiagnosticSeverity::info, "parts.state-stale", instance.format,
        "Some saved part selections could no longer be matched and were discarded.", std::nullopt));
  }
  std::vector<ModelLoadDiagnostic> articulationDiagnostics = configureRigidArticulation(
      instance.id, modelFile, instance.format, info, instance.rigidArticulationDescriptor,
      instance.blocksRigidArticulationInference, root, runtime, articulation,
      articulationReportPath);
  diagnostics.insert(diagnostics.end(), articulationDiagnostics.begin(),
                     articulationDiagnostics.end());

  SceneModelEntry entry;
  entry.id = instance.id;
  entry.rootNode = root;
  entry.modelInfo = info;
  if (loaded.statistics) {
    entry.fbxAnimationPlayer = loaded.statistics->animationPlayer;
  }
  entry.diagnostics = diagnostics;
  entry.parts = runtime;
  entry.articulation = articulation;
  modelEntries_[instance.id] = std::move(entry);
  applyPartVisibility(instance.id);
  rebuildAggregateState();
  recenterScenePivotIfIdentity();
  if (!selectedModelInstanceID_) {
    assignSelection(instance.id);
  }
  if (resetCameraAfterLoad) {
    positionCamera(modelRootNodes_);
  }

  LoadedModelSummary summary;
  summary.modelInfo = std::move(info);
  summary.diagnostics = std::move(diagnostics);
  summary.rigidArticulationDescriptor = articulation.descriptor;
  summary.blocksRigidArticulationInference = articulation.blocksInference;
  summary.partPresentationState = runtime.presentation;
  return summary;
}

ViewportModelInstance SceneController::startWholeSceneLoad(
    const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories, ModelFormat format) {
  stopAnimation();
  clearModelContents();
  return ViewportModelInstance::forWholeScene(modelPath, assetDirectories, format);
}

void SceneController::loadScene(
    const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories, ModelFormat format,
    const std::optional<std::filesystem::path>& articulationReportPath) {
  const ViewportModelInstance instance = startWholeSceneLoad(modelPath, assetDirectories, format);
  stopAnimation();
  orvanel::import::ModelSceneLoadResult loaded =
      loadByFormat(instance, instance.resolvedModelPath(kInstanceBaseDirectory),
                   instance.resolvedAssetDirectories(kInstanceBaseDirectory));
  installModelInstance(instance, std::move(loaded), false, articulationReportPath);
  finishWholeSceneLoad(instance.id, SceneDisplaySettings{currentOptions_, true});
}

void SceneController::installScene(
    orvanel::import::ModelSceneLoadResult loaded, const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories, ModelFormat format,
    const std::optional<std::filesystem::path>& articulationReportPath,
    const SceneDisplaySettings& display) {
  const ViewportModelInstance instance = startWholeSceneLoad(modelPath, assetDirectories, format);
  installModelInstance(instance, std::move(loaded), false, articulationReportPath);
  finishWholeSceneLoad(instance.id, display);
  if (format == ModelFormat::fbx && onTransformChanged) {
    onTransformChanged();
  }
}

void SceneController::finishWholeSceneLoad(const std::string& instanceID,
                                           const SceneDisplaySettings& display) {
  recenterScenePivotIfIdentity();
  assignSelection(instanceID);
  positionCamera(modelRootNodes_);
  showInstalledScene(display);
}

void SceneController::showInstalledScene(const SceneDisplaySettings& display) {
  // A load changes the selection and the models several times over; the surface mode and the
  // overlays are built once, from the final state.
  currentOptions_ = display.options;
  includesSelectionOverlayForCurrentOptions_ = display.includesSelectionOverlay;
  applySurfaceMode(currentOptions_.surfaceMode);
  rebuildViewportOverlays();
}

}  // namespace orvanel
