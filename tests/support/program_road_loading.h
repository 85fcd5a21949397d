#pragma once

#include <filesystem>
#include <vector>

#include "import/model_scene_loading.h"
#include "scene/scene_controller.h"
#include "types/model_format.h"

namespace orvanel::testing {

/// Loads `modelFile` into `controller` as the program does: read by the format's reader through
/// loadModelScene, then installed with the controller's current viewer options and the selection
/// frame allowed. Throws what loadModelScene throws, leaving the controller as it was.
inline void loadAsTheProgramDoes(SceneController& controller,
                                 const std::filesystem::path& modelFile, ModelFormat format,
                                 const std::vector<std::filesystem::path>& assetDirectories = {}) {
  controller.installScene(import::loadModelScene(modelFile, format, assetDirectories), modelFile,
                          assetDirectories, format, std::nullopt,
                          SceneDisplaySettings{controller.currentOptions(), true});
}

}  // namespace orvanel::testing
