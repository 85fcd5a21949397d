#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "import/model_format.h"
#include "import/model_load_diagnostic.h"

namespace orvanel::sg {
class Scene;
}

namespace orvanel {

/// A scene read by one of the platform loaders, with the remarks about textures it could not
/// use (a texture that cannot be found or decoded never fails the load).
struct PlatformSceneLoad {
  std::shared_ptr<sg::Scene> scene;
  std::vector<ModelLoadDiagnostic> diagnostics;
};

/// Loads an OBJ, DAE, SCN or USD-family file. OBJ files go through the material-library
/// normaliser (prepared before the file is read, applied after); DAE through Assimp; the USD
/// formats through our USD reader, turned upright when the stage is +Z up; SCN has no reader
/// here and fails with `SceneLoadError::unsupportedSceneFormat`. Throws the normaliser's error,
/// `loaders::AssimpLoadError`, `loaders::usd::UsdLoadError` or `SceneLoadError`.
PlatformSceneLoad loadSceneKitScene(const std::filesystem::path& modelURL,
                                    const std::vector<std::filesystem::path>& assetDirectories);

/// Loads an STL or PLY file. A file that yields no scene content fails with
/// `SceneLoadError::emptyModelIOScene`; another format with `unsupportedModelIOFormat`.
PlatformSceneLoad loadModelIOScene(const std::filesystem::path& modelURL, ModelFormat format);

}  // namespace orvanel
