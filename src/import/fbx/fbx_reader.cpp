/*
 * Registers the FBX model reader and converts the FBX scene builder's result into the common load
 * result. kReader ties the single FBX format entry and its staging plan to a no-geometry failure
 * hook and to readFbx. readFbx runs FbxSceneBuilder::loadScene with the request's path, asset
 * directories, texture side limit, budget and image cache, then hands the result to
 * fbxSceneLoadResult. That function reads skeleton, bone and animation data into the statistics
 * and turns the builder's notices into warnings.
 */
#include "import/fbx/fbx_reader.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "import/fbx/fbx_scene_build_result.h"
#include "import/fbx/fbx_scene_builder.h"
#include "import/fbx/fbx_scene_builder_error.h"

namespace orvanel::import::fbx {
namespace {

// Ignores the request and always throws the builder's no-geometry error, the same error buildScene
// throws when the built scene has no geometry.
[[noreturn]] void throwNoGeometry(const ModelLoadRequest&) {
  throw FbxSceneBuilderError::noGeometry();
}

// The only format this reader declares. Its staging plan copies the asset folders and names the
// ".fbm" suffix used for the texture folder.
constexpr std::array kFormats{ReadFormat{
    ModelFormat::fbx, "FBX", StagingPlan{StagingPlan::Copy::assetFolders, {}, ".fbm", true}}};

constexpr const char* kMaterialFallbackMessage =
    "Some FBX geometry has no usable material or color data. Orvanel uses opaque white for "
    "vertex-colored geometry and opaque neutral gray otherwise.";

// Gives a pointer only when the key exists and holds a double. Absence and a value of another type
// both give null and count as missing.
const double* numberValue(const FbxAnimationDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return nullptr;
  }
  return std::get_if<double>(&found->second);
}

// Same lookup as numberValue, for text values.
const std::string* textValue(const FbxAnimationDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return nullptr;
  }
  return std::get_if<std::string>(&found->second);
}

// Each animation dictionary becomes one ModelAnimationInfo, in the same order. Every field has a
// default, so a sparse dictionary still gives a complete entry.
ModelSceneStatistics sceneStatistics(const FbxSceneBuildResult& result) {
  ModelSceneStatistics statistics;
  statistics.skeletonCount = result.skeletonCount();
  statistics.boneCount = result.boneCount();
  statistics.animationPlayer = result.animationPlayer();
  const auto& dictionaries = result.animations();
  for (std::size_t i = 0; i < dictionaries.size(); ++i) {
    const FbxAnimationDictionary& dictionary = dictionaries[i];
    ModelAnimationInfo info;
    const std::string* name = textValue(dictionary, "name");
    // Numbering is one-based, so an unnamed third dictionary (i = 2) is "Animation 3".
    info.name = name ? *name : "Animation " + std::to_string(i + 1);
    const double* start = numberValue(dictionary, "startTime");
    info.startTime = start ? *start : 0.0;
    const double* end = numberValue(dictionary, "endTime");
    // A missing end time takes the start time, which makes the derived duration 0.
    info.endTime = end ? *end : info.startTime;
    if (const double* duration = numberValue(dictionary, "duration")) {
      info.duration = *duration;
    } else {
      // An explicit duration wins. Otherwise, example: start 2.0 and end 1.5 give -0.5, clamped to
      // 0.0; a NaN difference also ends as 0.0.
      double difference = info.endTime - info.startTime;
      info.duration = difference >= 0.0 ? difference : 0.0;
    }
    // Without a numeric "framesPerSecond", the field keeps ModelAnimationInfo's default.
    if (const double* fps = numberValue(dictionary, "framesPerSecond")) {
      info.framesPerSecond = *fps;
    }
    const std::string* id = textValue(dictionary, "id");
    // The fallback id combines the zero-based index with the settled name, so an unnamed first
    // dictionary gets "0-Animation 1".
    info.id = id ? *id : std::to_string(i) + "-" + info.name;
    statistics.animations.push_back(std::move(info));
  }
  return statistics;
}

}  // namespace

// The budget is passed as a raw pointer; the request keeps ownership. Builder exceptions pass
// through unchanged.
ModelSceneLoadResult readFbx(const ModelLoadRequest& request) {
  return fbxSceneLoadResult(FbxSceneBuilder::loadScene(request.modelPath, request.assetDirectories,
                                                       request.maximumTextureSide,
                                                       request.budget.get(), request.images));
}

// Resource notices keep the builder's order and the fallback warning always comes last; none of
// them carries a source location.
ModelSceneLoadResult fbxSceneLoadResult(const import::fbx::FbxSceneBuildResult& result) {
  ModelSceneLoadResult loaded;
  loaded.scene = result.scene();
  loaded.statistics = sceneStatistics(result);
  for (const std::string& text : result.diagnostics()) {
    loaded.diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning,
                                                     "fbx.material-resource", ModelFormat::fbx,
                                                     text, std::nullopt));
  }
  if (result.usedMaterialFallback()) {
    loaded.diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning,
                                                     "fbx.material-fallback", ModelFormat::fbx,
                                                     kMaterialFallbackMessage, std::nullopt));
  }
  return loaded;
}

// constinit makes the reader statically initialized, so other translation units can use it during
// their own static initialization without depending on initialization order.
constinit const ModelReader kReader{kFormats, failsWithoutGeometry(throwNoGeometry), readFbx};

}  // namespace orvanel::import::fbx
