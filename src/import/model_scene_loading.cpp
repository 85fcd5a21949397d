#include "import/model_scene_loading.h"

#include <string>
#include <utility>

#include "import/common/model_reader.h"
#include "import/model_readers.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_work.h"

namespace orvanel::import {
namespace {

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

// A reader's result that draws nothing fails or is told so, by the reader's rule. A missing
// scene fails as an empty one does, whatever the rule.
void applyEmptinessRule(const EmptinessRule& rule, const ModelLoadRequest& request,
                        ModelSceneLoadResult& result) {
  const auto fail = rule.fail != nullptr ? rule.fail : throwNoDrawableGeometry;
  if (!result.scene) {
    fail(request);
  }
  switch (rule.action) {
    case EmptinessRule::Action::fail:
      if (!containsGeometry(*result.scene->rootNode())) {
        fail(request);
      }
      return;
    case EmptinessRule::Action::warn:
      if (!drawsGeometry(*result.scene->rootNode())) {
        result.diagnostics.push_back(ModelLoadDiagnostic(
            ModelDiagnosticSeverity::warning, std::string(rule.warningCode), request.format,
            "The " + std::string(rule.warningSubject) +
                " holds no geometry that is drawn: the picture is empty.",
            std::nullopt));
      }
      return;
  }
}

}  // namespace

ModelSceneLoadResult loadModelScene(const std::filesystem::path& modelFile, ModelFormat format,
                                    const std::vector<std::filesystem::path>& assetDirectories,
                                    std::shared_ptr<const fs::StagingRecord> staging,
                                    std::shared_ptr<const import::ParsedManifest> manifest) {
  const ModelReader& reader = modelReader(format);
  ModelLoadRequest request;
  request.modelPath = modelFile;
  request.format = format;
  request.assetDirectories = assetDirectories;
  request.staging = std::move(staging);
  request.manifest = std::move(manifest);
  request.budget =
      std::make_shared<memory::WorkBudget>(memory::WorkBudget::forModelFile(modelFile));
  ModelSceneLoadResult result = reader.read(request);
  request.manifest.reset();  // the reader is done with it: its memory is not held any longer
  applyEmptinessRule(reader.emptiness, request, result);
  sg::checkSceneWork(*result.scene->rootNode(), *request.budget);
  // The images are decoded once the reader is done, when all of them are known: those that do
  // not fit the budget together are reduced before any pixel is decoded.
  std::vector<ModelLoadDiagnostic> textures = request.images->decodeAll(*request.budget, format);
  result.diagnostics.insert(result.diagnostics.end(), std::make_move_iterator(textures.begin()),
                            std::make_move_iterator(textures.end()));
  return result;
}

}  // namespace orvanel::import
