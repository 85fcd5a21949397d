/*
 * Registers the glTF reader with two formats and their staging plans, a geometry check that throws
 * emptyScene, and a read function that passes the whole request to GltfSceneLoader.
 */
#include "import/gltf/gltf_reader.h"

#include <array>

#include "import/gltf/gltf_scene_loader.h"
#include "import/gltf/gltf_scene_loader_error.h"

namespace orvanel::import::gltf {
namespace {

[[noreturn]] void throwEmptyScene(const ModelLoadRequest& request) {
  throw GltfSceneLoaderError::emptyScene(request.modelPath);
}

// The .gltf entry stages its manifest's files; the GLB entry stages asset folders and sets the
// last plan flag.
constexpr std::array kFormats{
    ReadFormat{ModelFormat::gltf, "glTF",
               StagingPlan{StagingPlan::Copy::gltfManifest, {}, {}, false}},
    ReadFormat{ModelFormat::glb, "GLB", StagingPlan{StagingPlan::Copy::assetFolders, {}, {}, true}},
};

}  // namespace

ModelSceneLoadResult readGltf(const ModelLoadRequest& request) {
  return GltfSceneLoader::loadScene(request);
}

constinit const ModelReader kReader{kFormats, failsWithoutGeometry(throwEmptyScene), readGltf};

}  // namespace orvanel::import::gltf
