#include "import/assimp/assimp_scene_loader.h"

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>

#include "import/assimp/assimp_confined_io_system.h"
#include "import/assimp/assimp_load_error.h"
#include "import/assimp/assimp_material_conversion.h"
#include "import/assimp/assimp_missing_normals.h"
#include "import/assimp/assimp_scene_conversion.h"
#include "import/assimp/exact_vertex_join.h"
#include "import/common/texture_lookup.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::assimp {
namespace {

// Assimp's readers report progress from their main loops (the OBJ reader once per block of the
// file) and its post-processing between steps; a cancelled run is stopped there. The readers
// ignore Update's answer, so the cancellation is thrown: Assimp's importer catches it as a failed
// read, and the caller checks the flag again to report it as what it is.
class CancellationProgress : public Assimp::ProgressHandler {
 public:
  bool Update(float) override {
    checkProcessCancellation();
    return true;
  }
};

}  // namespace

AssimpLoadResult loadAssimpScene(const std::filesystem::path& modelFile,
                                 const AssimpLoadOptions& options) {
  std::filesystem::path folder = modelFile.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  Assimp::Importer importer;
  std::optional<std::filesystem::path> onlyFile;
  if (options.readModelFileOnly) {
    onlyFile = modelFile.filename();
  }
  importer.SetIOHandler(
      detail::makeConfinedIOSystem(folder, std::move(onlyFile)).release());  // importer owns it
  // A file's skeleton without meshes is not drawn as made-up bone geometry.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
  importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, detail::kCreaseAngleDegrees);
  importer.SetProgressHandler(new CancellationProgress);  // importer owns it

  // In three passes, in the order Assimp runs these steps in one: the stated normals that are
  // unusable are taken out before the normals are generated, and put back before any vertex
  // join renumbers the vertices.
  const aiScene* scene = importer.ReadFile(modelFile.string(),
                                           aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                                               aiProcess_SortByPType | aiProcess_FlipUVs);
  checkProcessCancellation();
  if (scene == nullptr) {
    // Read once more without any checks or steps, to tell a file without meshes (which fails
    // the validation) from one Assimp cannot read.
    const std::string reason = importer.GetErrorString();
    const aiScene* unchecked = importer.ReadFile(modelFile.string(), 0);
    throw AssimpLoadError(modelFile.filename().string(), reason,
                          unchecked != nullptr && unchecked->mNumMeshes == 0);
  }
  if (options.withoutVertexColors) {
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
      aiMesh& mesh = *scene->mMeshes[i];
      for (aiColor4D*& colors : mesh.mColors) {
        delete[] colors;
        colors = nullptr;
      }
    }
  }
  detail::MissingNormals missingNormals(*scene);
  scene = importer.ApplyPostProcessing(aiProcess_GenSmoothNormals);
  checkProcessCancellation();
  if (scene == nullptr) {
    throw AssimpLoadError(modelFile.filename().string(), importer.GetErrorString());
  }
  missingNormals.restoreStated(*scene);
  unsigned flags = aiProcess_LimitBoneWeights;
  if (!options.joinBitIdenticalVerticesOnly) {
    flags |= aiProcess_JoinIdenticalVertices;
  }
  scene = importer.ApplyPostProcessing(flags);
  checkProcessCancellation();
  if (scene == nullptr) {
    throw AssimpLoadError(modelFile.filename().string(), importer.GetErrorString());
  }
  if (options.joinBitIdenticalVerticesOnly) {
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
      detail::joinBitIdenticalVertices(*scene->mMeshes[i]);
    }
  }

  std::vector<std::filesystem::path> searchFolders{folder};
  searchFolders.insert(searchFolders.end(), options.assetDirectories.begin(),
                       options.assetDirectories.end());
  const std::shared_ptr<import::TextureCache> images =
      options.images ? options.images : std::make_shared<import::TextureCache>();
  orvanel::import::detail::TextureLookup textures(*images, std::move(searchFolders),
                                                  options.maximumTextureSide);
  AssimpLoadResult result;
  auto materials = detail::convertMaterials(*scene, textures, *images, result.textureNotices,
                                            options.maximumTextureSide);
  result.scene = detail::convertScene(*scene, materials, options.budget);
  return result;
}

}  // namespace orvanel::import::assimp
