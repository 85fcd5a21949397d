#include "scene/platform_scene_loaders.h"

#include <algorithm>
#include <cctype>

#include "import/scene_kit_obj_material_normalization.h"
#include "platform/loaders/assimp_load_error.h"
#include "platform/loaders/assimp_scene_loader.h"
#include "platform/loaders/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scene/scene_load_error.h"
#include "scene/usd_up_axis_normalization.h"

namespace orvanel {
namespace {

std::optional<ModelFormat> formatOfExtension(const std::filesystem::path& url) {
  std::string extension = url.extension().string();
  if (!extension.empty() && extension.front() == '.') {
    extension.erase(0, 1);
  }
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return modelFormatFromRawValue(extension);
}

void addTextureNotices(PlatformSceneLoad& result,
                       const std::vector<loaders::TextureNotice>& notices, ModelFormat format) {
  for (const auto& notice : notices) {
    result.diagnostics.push_back(ModelLoadDiagnostic(
        ModelDiagnosticSeverity::warning, "scene.texture-unavailable", format,
        "The texture " + notice.texturePath + " could not be used: " + notice.reason,
        notice.texturePath));
  }
}

PlatformSceneLoad usdLoad(const std::filesystem::path& modelURL,
                          const std::vector<std::filesystem::path>& assetDirectories,
                          ModelFormat format) {
  loaders::SceneFileLoadOptions options;
  options.assetDirectories = assetDirectories;
  loaders::SceneFileLoad loaded = loaders::usd::loadUsdScene(modelURL, options);
  PlatformSceneLoad result;
  result.scene = std::move(loaded.scene);
  addTextureNotices(result, loaded.textureNotices, format);
  SceneKitUSDUpAxisNormalization::applyIfNeeded(*result.scene, format);
  return result;
}

PlatformSceneLoad assimpLoad(const std::filesystem::path& modelURL,
                             const std::vector<std::filesystem::path>& assetDirectories,
                             ModelFormat format) {
  loaders::AssimpLoadOptions options;
  options.assetDirectories = assetDirectories;
  // STL files are triangle soups: every triangle brings three vertices of its own.
  options.joinBitIdenticalVerticesOnly = format == ModelFormat::stl;
  loaders::AssimpLoadResult loaded = loaders::loadAssimpScene(modelURL, options);
  PlatformSceneLoad result;
  result.scene = std::move(loaded.scene);
  addTextureNotices(result, loaded.textureNotices, format);
  return result;
}

}  // namespace

PlatformSceneLoad loadSceneKitScene(const std::filesystem::path& modelURL,
                                    const std::vector<std::filesystem::path>& assetDirectories) {
  std::optional<ModelFormat> format = formatOfExtension(modelURL);
  if (format == ModelFormat::obj) {
    SceneKitOBJMaterialNormalization::Prepared prepared =
        SceneKitOBJMaterialNormalization::prepare(modelURL, assetDirectories);
    PlatformSceneLoad result = assimpLoad(modelURL, assetDirectories, *format);
    SceneKitOBJMaterialNormalization::apply(prepared, *result.scene);
    return result;
  }
  if (format == ModelFormat::dae) {
    return assimpLoad(modelURL, assetDirectories, *format);
  }
  if (format && isUsdFormat(*format)) {
    return usdLoad(modelURL, assetDirectories, *format);
  }
  if (format) {
    // SCN and any other named format have no scene reader on this platform.
    throw SceneLoadError::unsupportedSceneFormat(*format);
  }
  // A file without a known extension: Assimp decides by its contents.
  return assimpLoad(modelURL, assetDirectories, ModelFormat::dae);
}

PlatformSceneLoad loadModelIOScene(const std::filesystem::path& modelURL, ModelFormat format) {
  if (format != ModelFormat::stl && format != ModelFormat::ply) {
    throw SceneLoadError::unsupportedModelIOFormat(format);
  }
  PlatformSceneLoad result;
  try {
    result = assimpLoad(modelURL, {}, format);
  } catch (const loaders::AssimpLoadError&) {
    // The model-import framework reads broken STL and PLY files as empty assets.
    throw SceneLoadError::emptyModelIOScene(modelURL);
  }
  if (result.scene->rootNode()->children().empty()) {
    throw SceneLoadError::emptyModelIOScene(modelURL);
  }
  return result;
}

}  // namespace orvanel
