#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/error/error.h"

namespace orvanel::import::gltf {

/// The failure of the glTF and GLB loader. The description names the model file only; for a load
/// failure the reason (a preflight error, an unsafe resource URI, the reader's message, the
/// accessor or index at fault) is kept as given by `underlyingDescription()` and never shown.
class GltfSceneLoaderError : public Error {
 public:
  enum class Kind {
    loadFailed,
    emptyScene,
    unsupportedRequiredExtensions,
    unsupportedVersion,
    geometryTooLarge,
    outOfMemory,
  };

  /// "<file> could not be loaded as glTF.", with or without a reason.
  static GltfSceneLoaderError loadFailed(const std::filesystem::path& model,
                                         std::optional<std::string> underlyingDescription);
  /// "<file> contains no renderable glTF scene."
  static GltfSceneLoaderError emptyScene(const std::filesystem::path& model);
  /// "Required glTF extensions are not available: <names joined by ", ">."
  static GltfSceneLoaderError unsupportedRequiredExtensions(std::vector<std::string> names);
  /// "<file> is a glTF 1.0 model; glTF 1.0 is not supported."
  static GltfSceneLoaderError unsupportedVersion(const std::filesystem::path& model);
  /// "<file> could not be loaded: its geometry needs more than <n> MiB, the most a model of its
  /// size may use."
  static GltfSceneLoaderError geometryTooLarge(const std::filesystem::path& model,
                                               std::uint64_t budgetBytes);
  /// "Not enough memory to load the model."
  static GltfSceneLoaderError outOfMemory(const std::filesystem::path& model);

  Kind kind() const { return kind_; }
  const std::filesystem::path& modelPath() const { return modelPath_; }
  const std::optional<std::string>& underlyingDescription() const { return underlying_; }
  /// The extension names of unsupportedRequiredExtensions, sorted.
  const std::vector<std::string>& extensions() const { return extensions_; }

 private:
  GltfSceneLoaderError(Kind kind, std::string description);

  Kind kind_;
  std::filesystem::path modelPath_;
  std::optional<std::string> underlying_;
  std::vector<std::string> extensions_;
};

}  // namespace orvanel::import::gltf
