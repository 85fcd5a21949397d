#include "import/obj/obj_reader.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/assimp/assimp_reader.h"
#include "import/common/scene_file_load_result.h"
#include "import/obj/obj_material_library.h"
#include "import/obj/obj_scene_loader.h"

namespace orvanel::import::obj {
namespace {

constexpr std::string_view kMaterialLibraries[] = {"mtl"};
constexpr std::array kFormats{
    ReadFormat{ModelFormat::obj, "OBJ",
               StagingPlan{StagingPlan::Copy::assetFolders, kMaterialLibraries, {}, false}}};

// A material library the model names that is in none of the folders searched: its materials
// are drawn with the defaults, which the warning says (and how to pass the folder that holds it).
ModelLoadDiagnostic missingLibraryWarning(const std::string& reference, ModelFormat format) {
  return ModelLoadDiagnostic(
      ModelDiagnosticSeverity::warning, "scene.material-library-unavailable", format,
      "The material library " + reference + " could not be used: " + kNotFoundReason, reference);
}

}  // namespace

ModelSceneLoadResult readObj(const ModelLoadRequest& request) {
  Prepared prepared = prepare(request.modelPath, request.assetDirectories);
  // Files of the common kind go through our own reader, which gives the same scene as Assimp in
  // a fraction of the time and memory; the rest through Assimp.
  std::optional<import::SceneFileLoad> own =
      orvanel::import::obj::tryLoadObjScene(request.modelPath, *request.budget);
  orvanel::import::SceneFileLoad load =
      own ? std::move(*own) : assimp::readAssimpSceneFile(request, /*objFile=*/true);
  // Textures of drawn materials that were not found or could not be used: warnings, so that a
  // picture drawn without them says why (and a user learns to pass --asset-dir).
  const auto report = [&](std::vector<import::TextureNotice> notices) {
    load.textureNotices.insert(load.textureNotices.end(), notices.begin(), notices.end());
  };
  report(applySurfaces(prepared, *load.scene, *request.images, request.maximumTextureSide));
  report(apply(prepared, *load.scene, *request.images, request.maximumTextureSide));
  ModelSceneLoadResult result = sceneFileLoadResult(std::move(load), request.format);
  std::vector<ModelLoadDiagnostic> libraries;
  for (const std::string& reference : prepared.missingLibraries) {
    libraries.push_back(missingLibraryWarning(reference, request.format));
  }
  result.diagnostics.insert(result.diagnostics.begin(), libraries.begin(), libraries.end());
  return result;
}

constinit const ModelReader kReader{kFormats, failsWithoutGeometry(), readObj};

}  // namespace orvanel::import::obj
