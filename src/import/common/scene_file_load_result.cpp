#include "import/common/scene_file_load_result.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/common/scene_load_error.h"
#include "platform/scene/node.h"

namespace orvanel {
namespace {

std::string unavailableLayerMessage(const loaders::UnavailableFileNotice& notice) {
  const std::string layer = "The layer " + notice.path + " that " + notice.namingFile + " names ";
  if (!notice.reason.empty()) {
    return layer + "could not be read (" + notice.reason + "); it was left out.";
  }
  return layer +
         "was not found in the model's folder or the asset directories and was left out; the "
         "folder that holds it can be given with --asset-dir.";
}

// Whether anything under `root` is drawn: a node outside hidden subtrees whose geometry has an
// element with indices.
bool drawsGeometry(const sg::Node& root) {
  std::vector<const sg::Node*> pending{&root};
  while (!pending.empty()) {
    const sg::Node* node = pending.back();
    pending.pop_back();
    if (node->isHidden()) {
      continue;
    }
    if (const auto& geometry = node->geometry()) {
      for (const auto& element : geometry->elements()) {
        if (element->indexCount() > 0) {
          return true;
        }
      }
    }
    for (const auto& child : node->children()) {
      pending.push_back(child.get());
    }
  }
  return false;
}

}  // namespace

loaders::SceneFileLoadOptions sceneFileLoadOptions(const ModelLoadRequest& request) {
  loaders::SceneFileLoadOptions options;
  options.assetDirectories = request.assetDirectories;
  options.staging = request.staging;
  options.maximumTextureSide = request.maximumTextureSide;
  options.budget = request.budget;
  options.images = request.images;
  return options;
}

ModelSceneLoadResult sceneFileLoadResult(loaders::SceneFileLoad load, ModelFormat format) {
  ModelSceneLoadResult result;
  result.scene = std::move(load.scene);
  for (const auto& notice : load.textureNotices) {
    result.diagnostics.push_back(ModelLoadDiagnostic(
        ModelDiagnosticSeverity::warning, "scene.texture-unavailable", format,
        "The texture " + notice.texturePath + " could not be used: " + notice.reason,
        notice.texturePath));
  }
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

ModelSceneLoadResult nonEmptySceneLoadResult(loaders::SceneFileLoad load,
                                             const ModelLoadRequest& request) {
  if (!load.scene || load.scene->rootNode()->children().empty()) {
    throw SceneLoadError::noDrawableGeometry(request.modelPath);
  }
  return sceneFileLoadResult(std::move(load), request.format);
}

void noteNothingDrawn(loaders::SceneFileLoad& load, const char* code, const char* what) {
  if (load.scene && !drawsGeometry(*load.scene->rootNode())) {
    load.warnings.push_back({code, std::string("The ") + what +
                                       " holds no geometry that is drawn: the picture is empty."});
  }
}

}  // namespace orvanel
