/*
 * Converts what the FBX scene builder produced into the common model load result. loadFbxModel
 * passes the request's model path, asset directories, texture side limit, budget and image cache
 * to FbxSceneBuilder::loadScene, and hands the build result to fbxSceneLoadResult. That function
 * copies the scene, turns the builder's notices into warnings and fills the FBX metadata from the
 * skeleton count, bone count, animation player and animation dictionaries. Builder exceptions are
 * not caught here.
 */
#include "import/fbx/fbx_model_loader.h"

#include <string>
#include <utility>
#include <variant>

#include "import/fbx/fbx_scene_build_result.h"
#include "import/fbx/fbx_scene_builder.h"

namespace orvanel {
namespace {

using import::fbx::FbxAnimationDictionary;
using import::fbx::FbxSceneBuilder;
using import::fbx::FbxSceneBuildResult;

constexpr const char* kMaterialFallbackMessage =
    "Some FBX geometry has no usable material or color data. Orvanel uses opaque white for "
    "vertex-colored geometry and opaque neutral gray otherwise.";

// Points into the dictionary's stored value only when the key exists and holds a double. A missing
// key and a value of another type both give null, so the caller treats both as absent; the pointer
// lives as long as the dictionary.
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
// default, so a sparse or empty dictionary still gives a complete entry.
FbxSceneMetadata sceneMetadata(const FbxSceneBuildResult& result) {
  FbxSceneMetadata metadata;
  metadata.skeletonCount = result.skeletonCount();
  metadata.boneCount = result.boneCount();
  metadata.animationPlayer = result.animationPlayer();
  const auto& dictionaries = result.animations();
  for (std::size_t i = 0; i < dictionaries.size(); ++i) {
    const FbxAnimationDictionary& dictionary = dictionaries[i];
    ModelAnimationInfo info;
    const std::string* name = textValue(dictionary, "name");
    // Numbering is one-based, so an unnamed third dictionary (i = 2) is named "Animation 3".
    info.name = name ? *name : "Animation " + std::to_string(i + 1);
    const double* start = numberValue(dictionary, "startTime");
    info.startTime = start ? *start : 0.0;
    const double* end = numberValue(dictionary, "endTime");
    // A missing end time takes the start time, so the derived duration below comes out 0.
    info.endTime = end ? *end : info.startTime;
    if (const double* duration = numberValue(dictionary, "duration")) {
      info.duration = *duration;
    } else {
      // An explicit duration wins; otherwise a negative span is clamped. Example: start 2.0 and
      // end 1.5 give -0.5, which becomes 0.0; a NaN difference also fails the comparison and
      // becomes 0.0.
      double difference = info.endTime - info.startTime;
      info.duration = difference >= 0.0 ? difference : 0.0;
    }
    // Without a numeric "framesPerSecond", the field keeps ModelAnimationInfo's own default.
    if (const double* fps = numberValue(dictionary, "framesPerSecond")) {
      info.framesPerSecond = *fps;
    }
    const std::string* id = textValue(dictionary, "id");
    // The fallback id uses the zero-based index and the name already settled, so an unnamed first
    // dictionary gets "0-Animation 1".
    info.id = id ? *id : std::to_string(i) + "-" + info.name;
    metadata.animations.push_back(std::move(info));
  }
  return metadata;
}

}  // namespace

// The budget is passed as a raw pointer, and the request keeps ownership of it.
ModelSceneLoadResult loadFbxModel(const ModelLoadRequest& request) {
  return fbxSceneLoadResult(FbxSceneBuilder::loadScene(request.modelPath, request.assetDirectories,
                                                       request.maximumTextureSide,
                                                       request.budget.get(), request.images));
}

// Diagnostics keep the builder's order, with the fallback warning always last; none of them
// carries a source location.
ModelSceneLoadResult fbxSceneLoadResult(const import::fbx::FbxSceneBuildResult& result) {
  ModelSceneLoadResult loaded;
  loaded.scene = result.scene();
  loaded.fbxMetadata = sceneMetadata(result);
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

}  // namespace orvanel
