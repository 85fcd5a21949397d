#include "import/model_scene_loading.h"

#include <utility>

#include "import/assimp/assimp_load_error.h"
#include "import/assimp/assimp_scene_loader.h"
#include "import/common/scene_load_error.h"
#include "import/fbx/fbx_fallback_load_result.h"
#include "import/fbx/fbx_fallback_scene_loader.h"
#include "import/gltf/gltf_scene_loader.h"
#include "import/obj/obj_scene_loader.h"
#include "import/obj/scene_kit_obj_material_normalization.h"
#include "import/ply/ply_load_error.h"
#include "import/ply/ply_scene_loader.h"
#include "import/scn/scn_scene_loader.h"
#include "import/stl/stl_load_error.h"
#include "import/stl/stl_scene_loader.h"
#include "import/usd/usd_scene_loader.h"
#include "import/usd/usd_up_axis_normalization.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_work.h"

namespace orvanel {
namespace {

constexpr const char* kMaterialFallbackMessage =
    "Some FBX geometry has no usable material or color data. Orvanel uses opaque white for "
    "vertex-colored geometry and opaque neutral gray otherwise.";

const double* numberValue(const FbxAnimationDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return nullptr;
  }
  return std::get_if<double>(&found->second);
}

const std::string* textValue(const FbxAnimationDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return nullptr;
  }
  return std::get_if<std::string>(&found->second);
}

FbxFallbackMetadata fallbackMetadata(const FbxFallbackLoadResult& result) {
  FbxFallbackMetadata metadata;
  metadata.skeletonCount = result.skeletonCount();
  metadata.boneCount = result.boneCount();
  metadata.animationPlayer = result.animationPlayer();
  const auto& dictionaries = result.animations();
  for (std::size_t i = 0; i < dictionaries.size(); ++i) {
    const FbxAnimationDictionary& dictionary = dictionaries[i];
    ModelAnimationInfo info;
    const std::string* name = textValue(dictionary, "name");
    info.name = name ? *name : "Animation " + std::to_string(i + 1);
    const double* start = numberValue(dictionary, "startTime");
    info.startTime = start ? *start : 0.0;
    const double* end = numberValue(dictionary, "endTime");
    info.endTime = end ? *end : info.startTime;
    if (const double* duration = numberValue(dictionary, "duration")) {
      info.duration = *duration;
    } else {
      double difference = info.endTime - info.startTime;
      info.duration = difference >= 0.0 ? difference : 0.0;
    }
    if (const double* fps = numberValue(dictionary, "framesPerSecond")) {
      info.framesPerSecond = *fps;
    }
    const std::string* id = textValue(dictionary, "id");
    info.id = id ? *id : std::to_string(i) + "-" + info.name;
    metadata.animations.push_back(std::move(info));
  }
  return metadata;
}

// Whether anything under `root` is drawn: a node outside hidden subtrees whose geometry has an
// element with indices.
bool drawsGeometry(const sg::Node& root) {
  std::vector<const sg::Node*> pending{&root};
  while (!pending.empty()) {
    const sg::Node* node = pending.back();
    pending.pop_back();
    if (node->isHidden()) {
      continue;
    }
    if (const auto& geometry = node->geometry()) {
      for (const auto& element : geometry->elements()) {
        if (element->indexCount() > 0) {
          return true;
        }
      }
    }
    for (const auto& child : node->children()) {
      pending.push_back(child.get());
    }
  }
  return false;
}

// A stage or scene archive that draws nothing is not left silent: it says so with `code`.
void noteNothingDrawn(loaders::SceneFileLoad& load, const char* code, const char* what) {
  if (load.scene && !drawsGeometry(*load.scene->rootNode())) {
    load.warnings.push_back({code, std::string("The ") + what +
                                       " holds no geometry that is drawn: the picture is empty."});
  }
}

loaders::SceneFileLoadOptions readerOptions(
    const std::vector<std::filesystem::path>& assetDirectories,
    std::shared_ptr<memory::WorkBudget> budget,
    std::shared_ptr<const fs::StagingRecord> staging = nullptr) {
  loaders::SceneFileLoadOptions options;
  options.assetDirectories = assetDirectories;
  options.budget = std::move(budget);
  options.staging = std::move(staging);
  return options;
}

std::string unavailableLayerMessage(const loaders::UnavailableFileNotice& notice) {
  const std::string layer = "The layer " + notice.path + " that " + notice.namingFile + " names ";
  if (!notice.reason.empty()) {
    return layer + "could not be read (" + notice.reason + "); it was left out.";
  }
  return layer +
         "was not found in the model's folder or the asset directories and was left out; the "
         "folder that holds it can be given with --asset-dir.";
}

loaders::SceneFileLoad assimpScene(const std::filesystem::path& modelFile,
                                   const loaders::SceneFileLoadOptions& options,
                                   bool objFile = false) {
  loaders::AssimpLoadOptions assimpOptions;
  assimpOptions.assetDirectories = options.assetDirectories;
  assimpOptions.maximumTextureSide = options.maximumTextureSide;
  assimpOptions.budget = options.budget.get();
  // Assimp's own join step compares vertices within a tolerance through a spatial sort and
  // takes most of a large OBJ file's import; the bit-exact join gives the same pictures. Assimp
  // never reads an OBJ file's material libraries: our reader does.
  assimpOptions.joinBitIdenticalVerticesOnly = objFile;
  assimpOptions.readModelFileOnly = objFile;
  loaders::AssimpLoadResult loaded;
  try {
    loaded = loaders::loadAssimpScene(modelFile, assimpOptions);
  } catch (const loaders::AssimpLoadError& error) {
    if (error.holdsNoMeshes()) {
      throw SceneLoadError::emptyModelIOScene(modelFile);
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
    throw SceneLoadError::emptyModelIOScene(modelFile);
  }
  loaders::SceneFileLoad load;
  load.scene = std::move(loaded.scene);
  load.textureNotices = std::move(loaded.textureNotices);
  return load;
}

loaders::SceneFileLoad objScene(const std::filesystem::path& modelFile,
                                const loaders::SceneFileLoadOptions& options) {
  SceneKitOBJMaterialNormalization::Prepared prepared =
      SceneKitOBJMaterialNormalization::prepare(modelFile, options.assetDirectories);
  // Files of the common kind go through our own reader, which gives the same scene as Assimp in
  // a fraction of the time and memory; the rest through Assimp.
  std::optional<loaders::SceneFileLoad> own = loaders::tryLoadObjScene(modelFile, *options.budget);
  loaders::SceneFileLoad load =
      own ? std::move(*own) : assimpScene(modelFile, options, /*objFile=*/true);
  // Textures of drawn materials that were not found or could not be used: warnings, so that a
  // picture drawn without them says why (and a user learns to pass --asset-dir).
  const auto report = [&](std::vector<loaders::TextureNotice> notices) {
    load.textureNotices.insert(load.textureNotices.end(), notices.begin(), notices.end());
  };
  report(SceneKitOBJMaterialNormalization::applySurfaces(prepared, *load.scene));
  report(SceneKitOBJMaterialNormalization::apply(prepared, *load.scene));
  return load;
}

// STL and PLY through our own readers: a file they cannot read counts as one without content,
// as the model-import framework reads broken STL and PLY files as empty assets.
loaders::SceneFileLoad modelIOScene(const std::filesystem::path& modelFile, ModelFormat format,
                                    const loaders::SceneFileLoadOptions& options) {
  const loaders::SceneFileLoadOptions withoutAssets = readerOptions({}, options.budget);
  try {
    return format == ModelFormat::stl ? loaders::loadStlScene(modelFile, withoutAssets)
                                      : loaders::loadPlyScene(modelFile, withoutAssets);
  } catch (const loaders::StlLoadError&) {
    throw SceneLoadError::emptyModelIOScene(modelFile);
  } catch (const loaders::PlyLoadError&) {
    throw SceneLoadError::emptyModelIOScene(modelFile);
  }
}

ModelSceneLoadResult modelIOSceneLoadResult(loaders::SceneFileLoad load,
                                            const std::filesystem::path& modelFile,
                                            ModelFormat format) {
  if (!load.scene || load.scene->rootNode()->children().empty()) {
    throw SceneLoadError::emptyModelIOScene(modelFile);
  }
  return sceneFileLoadResult(std::move(load), format);
}

}  // namespace

ModelSceneLoadResult sceneFileLoadResult(loaders::SceneFileLoad load, ModelFormat format) {
  ModelSceneLoadResult result;
  result.scene = std::move(load.scene);
  for (const auto& notice : load.textureNotices) {
    result.diagnostics.push_back(ModelLoadDiagnostic(
        ModelDiagnosticSeverity::warning, "scene.texture-unavailable", format,
        "The texture " + notice.texturePath + " could not be used: " + notice.reason,
        notice.texturePath));
  }
  for (const auto& notice : load.notices) {
    result.diagnostics.push_back(ModelLoadDiagnostic(
        ModelDiagnosticSeverity::warning, "scene.reference-skipped", format, notice, std::nullopt));
  }
  for (const auto& notice : load.unavailableLayers) {
    result.diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning,
                                                     "usd.layer-unavailable", format,
                                                     unavailableLayerMessage(notice), notice.path));
  }
  for (const auto& warning : load.warnings) {
    result.diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, warning.code,
                                                     format, warning.message, std::nullopt));
  }
  return result;
}

ModelSceneLoadResult usdSceneLoadResult(loaders::SceneFileLoad load, ModelFormat format) {
  ModelSceneLoadResult result = sceneFileLoadResult(std::move(load), format);
  if (result.scene) {
    SceneKitUSDUpAxisNormalization::applyIfNeeded(*result.scene, format);
  }
  return result;
}

ModelSceneLoadResult fbxSceneLoadResult(const FbxFallbackLoadResult& result) {
  ModelSceneLoadResult loaded;
  loaded.scene = result.scene();
  loaded.fbxMetadata = fallbackMetadata(result);
  for (const std::string& text : result.diagnostics()) {
    loaded.diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning,
                                                     "fbx.material-resource", ModelFormat::fbx,
                                                     text, std::nullopt));
  }
  if (result.usedMaterialFallback()) {
    loaded.diagnostics.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning,
                                                     "fbx.material-fallback", ModelFormat::fbx,
                                                     kMaterialFallbackMessage, std::nullopt));
  }
  return loaded;
}

namespace {

// The scene of `modelFile` from the reader of `format`, which charges `options.budget`.
ModelSceneLoadResult loadWithReader(const std::filesystem::path& modelFile, ModelFormat format,
                                    const loaders::SceneFileLoadOptions& options) {
  switch (format) {
    case ModelFormat::gltf:
    case ModelFormat::glb:
      return GLTFSceneLoader::loadScene(modelFile, options.assetDirectories, format,
                                        *options.budget);
    case ModelFormat::fbx:
      return fbxSceneLoadResult(FbxFallbackSceneLoader::loadScene(
          modelFile, options.assetDirectories, options.maximumTextureSide, options.budget.get()));
    case ModelFormat::obj:
      return sceneFileLoadResult(objScene(modelFile, options), format);
    case ModelFormat::dae:
      return sceneFileLoadResult(assimpScene(modelFile, options), format);
    case ModelFormat::stl:
    case ModelFormat::ply:
      return modelIOSceneLoadResult(modelIOScene(modelFile, format, options), modelFile, format);
    case ModelFormat::usd:
    case ModelFormat::usda:
    case ModelFormat::usdc:
    case ModelFormat::usdz: {
      loaders::SceneFileLoad load = loaders::usd::loadUsdScene(modelFile, options);
      noteNothingDrawn(load, "usd.nothing-drawn", "stage");
      return usdSceneLoadResult(std::move(load), format);
    }
    case ModelFormat::scn: {
      loaders::SceneFileLoad load = loaders::loadScnScene(modelFile, options);
      noteNothingDrawn(load, "scn.nothing-drawn", "scene");
      return sceneFileLoadResult(std::move(load), format);
    }
  }
  throw SceneLoadError::unsupportedSceneFormat(format);
}

}  // namespace

ModelSceneLoadResult loadModelScene(const std::filesystem::path& modelFile, ModelFormat format,
                                    const std::vector<std::filesystem::path>& assetDirectories,
                                    std::shared_ptr<const fs::StagingRecord> staging) {
  const loaders::SceneFileLoadOptions options = readerOptions(
      assetDirectories,
      std::make_shared<memory::WorkBudget>(memory::WorkBudget::forModelFile(modelFile)),
      std::move(staging));
  ModelSceneLoadResult result = loadWithReader(modelFile, format, options);
  if (result.scene) {
    sg::checkSceneWork(*result.scene->rootNode(), *options.budget);
  }
  return result;
}

}  // namespace orvanel
