#include "import/model_scene_loading.h"

#include <utility>

#include "import/assimp/assimp_model_loader.h"
#include "import/common/scene_load_error.h"
#include "import/fbx/fbx_model_loader.h"
#include "import/gltf/gltf_model_loader.h"
#include "import/obj/obj_model_loader.h"
#include "import/ply/ply_model_loader.h"
#include "import/scn/scn_model_loader.h"
#include "import/stl/stl_model_loader.h"
#include "import/usd/usd_model_loader.h"
#include "platform/scene/scene_work.h"

namespace orvanel {

ModelLoader modelLoader(ModelFormat format) {
  switch (format) {
    case ModelFormat::gltf:
    case ModelFormat::glb:
      return loadGltfModel;
    case ModelFormat::fbx:
      return loadFbxModel;
    case ModelFormat::obj:
      return loadObjModel;
    case ModelFormat::dae:
      return loadDaeModel;
    case ModelFormat::stl:
      return loadStlModel;
    case ModelFormat::ply:
      return loadPlyModel;
    case ModelFormat::usd:
    case ModelFormat::usda:
    case ModelFormat::usdc:
    case ModelFormat::usdz:
      return loadUsdModel;
    case ModelFormat::scn:
      return loadScnModel;
  }
  throw SceneLoadError::unsupportedSceneFormat(format);
}

ModelSceneLoadResult loadModelScene(const std::filesystem::path& modelFile, ModelFormat format,
                                    const std::vector<std::filesystem::path>& assetDirectories,
                                    std::shared_ptr<const fs::StagingRecord> staging) {
  ModelLoadRequest request;
  request.modelPath = modelFile;
  request.format = format;
  request.assetDirectories = assetDirectories;
  request.staging = std::move(staging);
  request.budget =
      std::make_shared<memory::WorkBudget>(memory::WorkBudget::forModelFile(modelFile));
  ModelSceneLoadResult result = modelLoader(format)(request);
  if (result.scene) {
    sg::checkSceneWork(*result.scene->rootNode(), *request.budget);
  }
  // The images are decoded once the reader is done, when all of them are known: those that do
  // not fit the budget together are reduced before any pixel is decoded.
  std::vector<ModelLoadDiagnostic> textures = request.images->decodeAll(*request.budget, format);
  result.diagnostics.insert(result.diagnostics.end(), std::make_move_iterator(textures.begin()),
                            std::make_move_iterator(textures.end()));
  return result;
}

}  // namespace orvanel
