#include "import/assimp/assimp_reader.h"

#include <array>
#include <utility>

#include "import/assimp/assimp_import_estimate.h"
#include "import/assimp/assimp_load_error.h"
#include "import/assimp/assimp_scene_loader.h"
#include "import/common/scene_file_load_result.h"
#include "import/common/scene_load_error.h"

namespace orvanel::import::assimp {
namespace {

constexpr std::array kFormats{ReadFormat{ModelFormat::dae, "DAE", {}}};

}  // namespace

orvanel::import::SceneFileLoad readAssimpSceneFile(const ModelLoadRequest& request, bool objFile) {
  AssimpLoadOptions assimpOptions;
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
    assimpOptions.withoutVertexColors =
        orvanel::import::assimp::detail::chargeObjImportEstimate(request.modelPath, estimate)
            .someVerticesColored;
  } else {
    orvanel::import::assimp::detail::chargeColladaImportEstimate(request.modelPath, estimate);
  }
  orvanel::import::assimp::AssimpLoadResult loaded;
  try {
    loaded = import::assimp::loadAssimpScene(request.modelPath, assimpOptions);
  } catch (const import::assimp::AssimpLoadError& error) {
    if (error.holdsNoMeshes()) {
      throw SceneLoadError::noDrawableGeometry(request.modelPath);
    }
    throw;
  }
  orvanel::import::SceneFileLoad load;
  load.scene = std::move(loaded.scene);
  load.textureNotices = std::move(loaded.textureNotices);
  if (assimpOptions.withoutVertexColors) {
    load.warnings.push_back({"obj.vertex-colors-left-out",
                             "The vertex colours of " + request.modelPath.filename().string() +
                                 " were left out: only some of its vertices have one, and the "
                                 "importer this file needs would give them to other vertices."});
  }
  return load;
}

ModelSceneLoadResult readDae(const ModelLoadRequest& request) {
  return sceneFileLoadResult(readAssimpSceneFile(request, /*objFile=*/false), request.format);
}

constinit const ModelReader kReader{kFormats, failsWithoutGeometry(), readDae};

}  // namespace orvanel::import::assimp
