#include "import/assimp/assimp_model_loader.h"

#include <utility>

#include "import/assimp/assimp_import_estimate.h"
#include "import/assimp/assimp_load_error.h"
#include "import/assimp/assimp_scene_loader.h"
#include "import/common/scene_file_load_result.h"
#include "import/common/scene_load_error.h"
#include "platform/scene/node.h"

namespace orvanel {

loaders::SceneFileLoad loadAssimpSceneFile(const ModelLoadRequest& request, bool objFile) {
  import::assimp::AssimpLoadOptions assimpOptions;
  assimpOptions.assetDirectories = request.assetDirectories;
  assimpOptions.maximumTextureSide = request.maximumTextureSide;
  assimpOptions.budget = request.budget.get();
  assimpOptions.images = request.images;
  // Assimp's own join step compares vertices within a tolerance through a spatial sort and
  // takes most of a large OBJ file's import; the bit-exact join gives the same pictures. Assimp
  // never reads an OBJ file's material libraries: our reader does.
  assimpOptions.joinBitIdenticalVerticesOnly = objFile;
  assimpOptions.readModelFileOnly = objFile;
  // Bounded before Assimp runs: what it would build of a file too large for the budget is
  // refused from a cheap look at the file's statements or structure (charged to a copy, as the
  // conversion charges the budget itself afterwards).
  memory::WorkBudget estimate = *request.budget;
  if (objFile) {
    import::assimp::detail::chargeObjImportEstimate(request.modelPath, estimate);
  } else {
    import::assimp::detail::chargeColladaImportEstimate(request.modelPath, estimate);
  }
  import::assimp::AssimpLoadResult loaded;
  try {
    loaded = import::assimp::loadAssimpScene(request.modelPath, assimpOptions);
  } catch (const import::assimp::AssimpLoadError& error) {
    if (error.holdsNoMeshes()) {
      throw SceneLoadError::noDrawableGeometry(request.modelPath);
    }
    throw;
  }
  // A file of cameras, lights or bones alone has nothing to draw.
  bool hasGeometry = false;
  loaded.scene->rootNode()->enumerateHierarchy([&](sg::Node& node, bool& stop) {
    hasGeometry = node.geometry() != nullptr;
    stop = hasGeometry;
  });
  if (!hasGeometry) {
    throw SceneLoadError::noDrawableGeometry(request.modelPath);
  }
  loaders::SceneFileLoad load;
  load.scene = std::move(loaded.scene);
  load.textureNotices = std::move(loaded.textureNotices);
  return load;
}

ModelSceneLoadResult loadDaeModel(const ModelLoadRequest& request) {
  return sceneFileLoadResult(loadAssimpSceneFile(request, /*objFile=*/false), request.format);
}

}  // namespace orvanel
