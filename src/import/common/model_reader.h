#pragma once

#include <span>
#include <string_view>

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"
#include "types/model_format.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel::import {

/// What the import service copies beside a model of one format, besides the model itself.
struct StagingPlan {
  enum class Copy {
    /// The texture files beside the model and the known asset folders, the asset directories
    /// given, and a companion folder when the plan names one.
    assetFolders,
    /// Every folder searched as a resource tree of textures and the files a USD stage names.
    resourceTree,
    /// The files a glTF manifest names, read from the manifest.
    gltfManifest,
  };
  Copy copy = Copy::assetFolders;
  /// Extensions copied with the textures (lower-case, without the dot): "mtl" for OBJ's
  /// material libraries, "scn" for the scene archives SCN reference nodes bring in.
  std::span<const std::string_view> extraExtensions;
  /// The suffix of the companion folder named after the model ("<model stem>.fbm" for FBX);
  /// empty when there is none.
  std::string_view companionFolderSuffix;
  /// Whether a producer's articulation report beside the model is staged and read.
  bool articulationReport = false;
};

/// One format a reader reads and how it is staged.
struct ReadFormat {
  ModelFormat format;
  /// The name the usage text gives the format ("FBX", "glTF").
  std::string_view displayName;
  StagingPlan staging;
};

/// What the dispatcher does with a scene that draws nothing.
struct EmptinessRule {
  enum class Action {
    /// The load fails: a scene without any node that has a geometry throws `fail`'s error.
    fail,
    /// The load goes on with a warning `warningCode` when no node outside hidden subtrees has a
    /// geometry element with indices: "The <warningSubject> holds no geometry that is drawn:
    /// the picture is empty."
    warn,
  };
  Action action = Action::fail;
  /// For `fail`: throws the reader's error for the request's model. Never returns.
  void (*fail)(const ModelLoadRequest& request) = nullptr;
  std::string_view warningCode;
  std::string_view warningSubject;
};

/// Reads one format's request into the one load result; throws the reader's own errors.
using ReadFunction = ModelSceneLoadResult (*)(const ModelLoadRequest& request);

/// A reader of one folder: the formats it reads with their staging, its emptiness rule and its
/// read function.
struct ModelReader {
  std::span<const ReadFormat> formats;
  EmptinessRule emptiness;
  ReadFunction read = nullptr;
};

/// Throws SceneLoadError::noDrawableGeometry for the request's model.
[[noreturn]] void throwNoDrawableGeometry(const ModelLoadRequest& request);

/// The test of the `fail` rule, for the dispatcher and for readers that fail an empty scene
/// themselves: whether `root` or any node below it (hidden ones included) has a geometry.
bool containsGeometry(const sg::Node& root);

/// The rule of a format that calls a file without geometry empty: the load fails with `fail`'s
/// error (SceneLoadError::noDrawableGeometry unless the reader has one of its own).
constexpr EmptinessRule failsWithoutGeometry(
    void (*fail)(const ModelLoadRequest&) = throwNoDrawableGeometry) {
  return {EmptinessRule::Action::fail, fail, {}, {}};
}

/// The rule of a format whose empty scenes are drawn with a warning `code` naming the
/// `subject` ("stage", "scene").
constexpr EmptinessRule warnsWhenNothingDrawn(std::string_view code, std::string_view subject) {
  return {EmptinessRule::Action::warn, nullptr, code, subject};
}

}  // namespace orvanel::import
