#include "platform/loaders/assimp_scene_loader.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>

#include "platform/loaders/assimp_load_error.h"
#include "platform/loaders/detail/assimp_confined_io_system.h"
#include "platform/loaders/detail/assimp_material_conversion.h"
#include "platform/loaders/detail/assimp_scene_conversion.h"
#include "platform/loaders/detail/exact_vertex_join.h"
#include "platform/loaders/detail/texture_lookup.h"

namespace orvanel::loaders {

AssimpLoadResult loadAssimpScene(const std::filesystem::path& modelFile,
                                 const AssimpLoadOptions& options) {
  std::filesystem::path folder = modelFile.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  Assimp::Importer importer;
  importer.SetIOHandler(detail::makeConfinedIOSystem(folder).release());  // importer owns it
  unsigned flags = aiProcess_ValidateDataStructure | aiProcess_Triangulate | aiProcess_SortByPType |
                   aiProcess_GenSmoothNormals | aiProcess_LimitBoneWeights | aiProcess_FlipUVs;
  if (!options.joinBitIdenticalVerticesOnly) {
    flags |= aiProcess_JoinIdenticalVertices;
  }
  const aiScene* scene = importer.ReadFile(modelFile.string(), flags);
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
  detail::TextureLookup textures(std::move(searchFolders), options.maximumTextureSide);
  AssimpLoadResult result;
  auto materials =
      detail::convertMaterials(*scene, textures, result.textureNotices, options.maximumTextureSide);
  result.scene = detail::convertScene(*scene, materials);
  return result;
}

}  // namespace orvanel::loaders
