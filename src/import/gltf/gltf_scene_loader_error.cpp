/*
 * Builds each glTF loader failure through a named factory. Each factory calls the private
 * constructor with its kind and a sentence for the user, then fills only the fields that kind
 * uses: the model path, the reason kept out of the description, or the sorted extension names.
 * Descriptions name only the model's file name, never its folder, so a longer path stays out of
 * the shown text.
 */
#include "import/gltf/gltf_scene_loader_error.h"

#include <algorithm>

namespace orvanel::import::gltf {

GltfSceneLoaderError::GltfSceneLoaderError(Kind kind, std::string description)
    : Error(std::move(description)), kind_(kind) {}

GltfSceneLoaderError GltfSceneLoaderError::loadFailed(
    const std::filesystem::path& model, std::optional<std::string> underlyingDescription) {
  GltfSceneLoaderError error(Kind::loadFailed,
                             model.filename().string() + " could not be loaded as glTF.");
  error.modelPath_ = model;
  // The reason, such as the parser's sentence, is kept for underlyingDescription() and is never
  // joined into the shown description.
  error.underlying_ = std::move(underlyingDescription);
  return error;
}

GltfSceneLoaderError GltfSceneLoaderError::emptyScene(const std::filesystem::path& model) {
  GltfSceneLoaderError error(Kind::emptyScene,
                             model.filename().string() + " contains no renderable glTF scene.");
  error.modelPath_ = model;
  return error;
}

GltfSceneLoaderError GltfSceneLoaderError::unsupportedRequiredExtensions(
    std::vector<std::string> names) {
  // Sorting before the join makes the message and extensions() follow the same name order whatever
  // order the manifest used; duplicate names are kept.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) {
      joined += ", ";
    }
    joined += name;
  }
  GltfSceneLoaderError error(Kind::unsupportedRequiredExtensions,
                             "Required glTF extensions are not available: " + joined + ".");
  error.extensions_ = std::move(names);
  return error;
}

GltfSceneLoaderError GltfSceneLoaderError::unsupportedVersion(const std::filesystem::path& model) {
  GltfSceneLoaderError error(
      Kind::unsupportedVersion,
      model.filename().string() + " is a glTF 1.0 model; glTF 1.0 is not supported.");
  error.modelPath_ = model;
  return error;
}

GltfSceneLoaderError GltfSceneLoaderError::geometryTooLarge(const std::filesystem::path& model,
                                                            std::uint64_t budgetBytes) {
  GltfSceneLoaderError error(Kind::geometryTooLarge,
                             model.filename().string() +
                                 " could not be loaded: its geometry needs more than " +
                                 std::to_string(budgetBytes / (1024 * 1024)) +
                                 " MiB, the most a model of its size may use.");
  error.modelPath_ = model;
  return error;
}

GltfSceneLoaderError GltfSceneLoaderError::outOfMemory(const std::filesystem::path& model) {
  // The sentence names no file, but the path is still stored for modelPath().
  GltfSceneLoaderError error(Kind::outOfMemory, "Not enough memory to load the model.");
  error.modelPath_ = model;
  return error;
}

}  // namespace orvanel::import::gltf
