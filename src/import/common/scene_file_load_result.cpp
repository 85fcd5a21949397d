/*
 * Builds the scene-file readers' options from a model load request, and turns what those readers
 * return into the common model load result. sceneFileLoadOptions copies the request's settings
 * across. sceneFileLoadResult moves the scene out and turns each kind of notice into warning
 * diagnostics. The diagnostics come grouped by kind: textures, skipped references, unavailable
 * layers, then content warnings.
 */
#include "import/common/scene_file_load_result.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanel::import {
namespace {

// A non-empty reason means the layer was found but failed to read. An empty reason means it was
// not found anywhere, so the user is pointed to --asset-dir.
std::string unavailableLayerMessage(const import::UnavailableFileNotice& notice) {
  const std::string layer = "The layer " + notice.path + " that " + notice.namingFile + " names ";
  if (!notice.reason.empty()) {
    return layer + "could not be read (" + notice.reason + "); it was left out.";
  }
  return layer +
         "was not found in the model's folder or the asset directories and was left out; the "
         "folder that holds it can be given with --asset-dir.";
}

}  // namespace

orvanel::import::SceneFileLoadOptions sceneFileLoadOptions(const ModelLoadRequest& request) {
  orvanel::import::SceneFileLoadOptions options;
  options.assetDirectories = request.assetDirectories;
  options.staging = request.staging;
  options.maximumTextureSide = request.maximumTextureSide;
  options.budget = request.budget;
  options.images = request.images;
  return options;
}

ModelSceneLoadResult sceneFileLoadResult(import::SceneFileLoad load, ModelFormat format) {
  ModelSceneLoadResult result;
  // The load comes in by value, so its scene can be moved out rather than copied.
  result.scene = std::move(load.scene);
  for (const auto& notice : load.textureNotices) {
    result.diagnostics.push_back(ModelLoadDiagnostic(
        ModelDiagnosticSeverity::warning, "scene.texture-unavailable", format,
        "The texture " + notice.texturePath + " could not be used: " + notice.reason,
        notice.texturePath));
  }
  // Skipped-reference notices are plain message strings, so these warnings carry no path.
  for (const auto& notice : load.notices) {
    result.diagnostics.push_back(ModelLoadDiagnostic(
        ModelDiagnosticSeverity::warning, "scene.reference-skipped", format, notice, std::nullopt));
  }
  for (const auto& notice : load.unavailableLayers) {
    result.diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning,
                                                     "usd.layer-unavailable", format,
                                                     unavailableLayerMessage(notice), notice.path));
  }
  for (const auto& warning : load.warnings) {
    result.diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, warning.code,
                                                     format, warning.message, std::nullopt));
  }
  return result;
}

}  // namespace orvanel::import
