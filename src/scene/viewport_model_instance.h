#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "parts/part_presentation_state.h"
#include "scene/model_transform.h"
#include "types/model_format.h"
#include "types/model_info.h"
#include "types/model_load_diagnostic.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel {

/// One model placed in the viewer's scene: the file and its format, where its resources are,
/// its placement, what its load found, and the state of its parts and rigid articulation.
struct ViewportModelInstance {
  std::string id;  // UUID text, upper case
  std::optional<std::string> libraryItemID;
  std::string displayName;
  ModelFormat format;
  std::string modelPath;
  std::vector<std::string> assetDirectoryPaths;
  ModelTransform transform;
  ModelInfo modelInfo;
  std::optional<std::string> selectedAnimationID;
  std::vector<ModelLoadDiagnostic> diagnostics;
  std::optional<RigidArticulationDescriptor> rigidArticulationDescriptor;
  bool blocksRigidArticulationInference = false;
  PartPresentationState partPresentationState;

  /// The instance a whole-scene load builds for a model file: a new UUID, the file's name as
  /// display name, the file and asset directories as paths, the identity transform, empty
  /// statistics and diagnostics, no articulation and the default part state.
  static ViewportModelInstance forWholeScene(
      const std::filesystem::path& modelPath,
      const std::vector<std::filesystem::path>& assetDirectories, ModelFormat format);

  /// A path that begins with "/" as it is; any other appended to `base` as a path component.
  static std::filesystem::path resolvedPath(const std::string& path,
                                            const std::filesystem::path& base);

  /// The model file resolved against `base`.
  std::filesystem::path resolvedModelPath(const std::filesystem::path& base) const {
    return resolvedPath(modelPath, base);
  }

  /// The asset directories resolved against `base`, in order.
  std::vector<std::filesystem::path> resolvedAssetDirectories(
      const std::filesystem::path& base) const;
};

/// JSON form with the field names as keys: "libraryItemID", "selectedAnimationID" and
/// "rigidArticulationDescriptor" are written only when present; "diagnostics",
/// "blocksRigidArticulationInference" and "partPresentationState" are always written and may be
/// absent or null when reading (empty, false, the default state). Reading throws
/// json::JsonError for a missing required key or any value of the wrong form.
nlohmann::json toJson(const ViewportModelInstance& instance);
ViewportModelInstance viewportModelInstanceFromJson(const nlohmann::json& value,
                                                    const std::string& path = {});

}  // namespace orvanel
