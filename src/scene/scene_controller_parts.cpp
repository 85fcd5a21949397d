#include "articulation/rigid_articulation_setup.h"
#include "parts/part_runtime_builder.h"
#include "scene/scene_controller.h"

namespace orvanel {

ScenePartRuntime SceneController::makePartRuntime(
    const sg::Node& root, const PartPresentationState& restoredState) const {
  return buildScenePartRuntime(root, restoredState);
}

std::int64_t SceneController::discardedPartStateCount(const PartPresentationState& restored,
                                                      const PartPresentationState& sanitized) {
  return orvanel::discardedPartStateCount(restored, sanitized);
}

void SceneController::applyPartVisibility(const std::string& modelID) {
  if (const SceneModelEntry* entry = modelEntry(modelID)) {
    orvanel::applyPartVisibility(entry->parts);
  }
}

void SceneController::publishPartPresentationChange(const std::string& modelID) {
  const SceneModelEntry* entry = modelEntry(modelID);
  if (entry == nullptr) {
    return;
  }
  assignPublished(PublishedProperty::partsRevision, partsRevision_, partsRevision_ + 1);
  if (onPartPresentationChanged) {
    onPartPresentationChanged(modelID, entry->parts.presentation, entry->articulation.descriptor);
  }
}

std::vector<ModelLoadDiagnostic> SceneController::configureRigidArticulation(
    const std::string& modelID, const std::filesystem::path& modelPath, ModelFormat format,
    const ModelInfo& modelInfo,
    const std::optional<RigidArticulationDescriptor>& persistedDescriptor, bool blocksInference,
    const std::shared_ptr<sg::Node>& rootNode, ScenePartRuntime& runtime,
    RigidArticulationState& articulation,
    const std::optional<std::filesystem::path>& articulationReportPath) {
  RigidArticulationSetupRequest request{modelID,
                                        modelPath,
                                        format,
                                        modelInfo,
                                        persistedDescriptor,
                                        blocksInference,
                                        rootNode,
                                        articulationReportPath,
                                        &modelFileHashes_};
  return setUpRigidArticulation(request, runtime, articulation);
}

const std::string& SceneController::modelFileSHA256(const std::filesystem::path& modelPath,
                                                    const RenderCancellation* cancellation) {
  return modelFileHashes_.sha256(modelPath, cancellation);
}

}  // namespace orvanel
