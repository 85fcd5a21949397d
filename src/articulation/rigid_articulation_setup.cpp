#include "articulation/rigid_articulation_setup.h"

#include "articulation/articulation_report_file.h"
#include "articulation/rigid_articulation_construction.h"
#include "articulation/rigid_articulation_report_adapter.h"
#include "articulation/rigid_articulation_resolution.h"
#include "articulation/structural_articulation_inference.h"
#include "import/model_file_sha256.h"
#include "platform/error/error.h"
#include "platform/fs/path_components.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_graph_queries.h"

namespace orvanel {
namespace {

using Severity = ModelDiagnosticSeverity;

std::vector<ModelLoadDiagnostic> one(Severity severity, std::string code, ModelFormat format,
                                     std::string message,
                                     std::optional<std::string> resourcePath = std::nullopt) {
  return {ModelLoadDiagnostic(severity, std::move(code), format, std::move(message),
                              std::move(resourcePath))};
}

std::vector<ModelLoadDiagnostic> reportInvalid(ModelFormat format,
                                               const std::filesystem::path& report) {
  return one(Severity::warning, "articulation.report-invalid", format,
             "Der Artikulationsreport ist ungültig oder passt nicht zum Modell.",
             fs::lastPathComponent(report));
}

// Leaves the persisted state as it came in, for loads that cannot evaluate it.
void keepPersisted(const RigidArticulationSetupRequest& request, RigidArticulationState& state) {
  state.descriptor = request.persistedDescriptor;
  state.blocksInference = request.blocksInference;
}

bool isAnimatedOrDeformed(const RigidArticulationSetupRequest& request) {
  const ModelInfo& info = request.modelInfo;
  return info.skeletonCount > 0 || info.boneCount > 0 || info.animationCount > 0 ||
         (request.rootNode && nodeTreeHasDeformationOrAnimation(*request.rootNode));
}

}  // namespace

std::vector<ModelLoadDiagnostic> setUpRigidArticulation(
    const RigidArticulationSetupRequest& request, ScenePartRuntime& runtime,
    RigidArticulationState& state) {
  const ModelFormat format = request.format;
  if ((format != ModelFormat::fbx && format != ModelFormat::glb) || runtime.descriptors.empty()) {
    keepPersisted(request, state);
    return {};
  }
  state.blocksInference = request.blocksInference;
  const auto& persisted = request.persistedDescriptor;
  if (persisted && persisted->schemaVersion != 1) {
    state.blocksInference = true;
    std::vector<RigidArticulationValidationIssue> issues = persisted->validation.issues;
    issues.push_back(
        makeValidationIssue(RigidArticulationValidationIssueCode::unsupportedSchema, {}));
    state.descriptor = descriptorWithValidation(*persisted, issues);
    return one(Severity::warning, "articulation.descriptor-schema-unsupported", format,
               "Die gespeicherte Gelenkbeschreibung verwendet eine nicht unterstützte Version.");
  }
  if (isAnimatedOrDeformed(request)) {
    keepPersisted(request, state);
    return one(Severity::info, "articulation.rigid-unavailable", format,
               "Starre Gelenksteuerung ist für animierte, geskinte oder deformierte Modelle nicht "
               "verfügbar.");
  }
  std::string modelSHA256;
  try {
    modelSHA256 = request.fileHashes != nullptr ? request.fileHashes->sha256(request.modelPath)
                                                : import::sha256OfFile(request.modelPath);
  } catch (const Error&) {
    keepPersisted(request, state);
    return one(Severity::warning, "articulation.model-hash", format,
               "Das Modell konnte für die Gelenkprüfung nicht eindeutig gehasht werden.");
  }

  std::optional<RigidArticulationDescriptor> descriptor;
  if (!persisted) {
    if (request.blocksInference) {
      state.blocksInference = true;
      return one(Severity::warning, "articulation.report-invalid", format,
                 "An invalid articulation report prevents automatic hierarchy detection.");
    }
    std::optional<std::string> report;
    if (request.articulationReportPath) {
      try {
        report = articulationReportDataIfPresent(*request.articulationReportPath);
      } catch (const Error&) {
        state.blocksInference = true;
        return reportInvalid(format, *request.articulationReportPath);
      }
    }
    if (report) {
      try {
        descriptor = decodeRigidArticulationReport(*report, modelSHA256);
      } catch (const Error&) {
        state.blocksInference = true;
        return reportInvalid(format, *request.articulationReportPath);
      }
    } else {
      descriptor = inferredRigidArticulationDescriptor(modelSHA256, runtime);
      if (!descriptor) {
        return {};
      }
    }
  } else {
    if (persisted->modelSHA256 != modelSHA256) {
      state.descriptor = persisted;
      return one(Severity::warning, "articulation.stale-descriptor", format,
                 "Die gespeicherte Gelenkbeschreibung gehört nicht mehr zu diesem Modell.");
    }
    descriptor = persisted;
  }

  RigidArticulationResolution resolution =
      resolveRigidArticulation(*descriptor, request.modelID, runtime);
  state.descriptor = std::move(resolution.descriptor);
  state.binding = std::move(resolution.binding);
  if (!state.binding) {
    return one(Severity::warning, "articulation.hierarchy-invalid", format,
               "Die Gelenkhierarchie ist nicht eindeutig oder stimmt nicht mit der Beschreibung "
               "überein.");
  }
  const auto pivot = runtime.nodesByPath.find(state.binding->pivotPath);
  if (pivot != runtime.nodesByPath.end() && pivot->second) {
    state.pivotBaseTransform = pivot->second->transform();
  }
  PartPresentationState& presentation = runtime.presentation;
  if (presentation.articulationFingerprint &&
      *presentation.articulationFingerprint != state.binding->descriptorFingerprint) {
    presentation.articulationAngleDegrees = 0.0f;
  }
  presentation.articulationFingerprint = state.binding->descriptorFingerprint;
  applyArticulationAngle(presentation.articulationAngleDegrees, state, runtime);
  return {};
}

}  // namespace orvanel
