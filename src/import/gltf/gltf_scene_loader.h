#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"
#include "import/common/texture_cache.h"
#include "platform/memory/work_budget.h"
#include "types/model_format.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel::import::gltf {

/// Loads glTF (JSON manifest with separate resources) and GLB (one container) models into a
/// scene graph. The manifest is read first to apply the extension policy; buffer and image URIs
/// of both forms are vetted and read only inside the folder for relative resources, through
/// tinygltf with our own file access; the document is converted into scene nodes that carry the
/// glTF node identity as metadata.
class GltfSceneLoader {
 public:
  /// The extensions the conversion reads and the renderer draws: the one list of them. A required
  /// extension outside it fails the load; an optional one is left out with a
  /// "gltf.extension-ignored" warning.
  static const std::set<std::string>& drawnExtensions();

  /// Loads the request's model (format gltf or glb) with its work budget and images; the files
  /// the model names are read from the model's folder. The request's manifest, when the staging
  /// parsed it from the bytes read here, is taken instead of parsing them again. Returns the
  /// scene with the remarks: "gltf.extension-ignored" warnings (one per optional extension not
  /// drawn, in name order), "gltf.texture-unavailable" warnings for images that could not be
  /// decoded, then one "gltf.animation-static-frame" info when the model has animations. Throws
  /// GltfSceneLoaderError: emptyScene when no node of the converted scene has a geometry (the
  /// reader's emptiness rule), unsupportedVersion for glTF 1.0, geometryTooLarge when the accessors
  /// would decode to more than 64 times the model's bytes plus 256 MiB, outOfMemory when an
  /// allocation fails. The images are registered with the request's texture cache (each image
  /// file, buffer view or data URI once), to be decoded by its owner; an image whose header
  /// cannot be read, or declares more than 8192 x 8192 pixels or a side above the request's
  /// maximumTextureSide, is dropped with the texture-unavailable warning. The nodes, elements and
  /// triangles made are charged to the budget (external buffers counted into it); past one of its
  /// limits memory::WorkBudgetError passes unchanged.
  static ModelSceneLoadResult loadScene(const ModelLoadRequest& request);
  /// As above for `model` alone, with a work budget and a texture cache of the load's own (its
  /// images are decoded when their pixels are first asked for): relative resources are looked
  /// up in the first asset directory, or beside the model when there is none.
  static ModelSceneLoadResult loadScene(const std::filesystem::path& model,
                                        const std::vector<std::filesystem::path>& assetDirectories,
                                        ModelFormat format);

  /// True when `node` or any descendant has geometry (import::containsGeometry, the test every
  /// reader's emptiness rule makes).
  static bool containsRenderableGeometry(const sg::Node& node);
  /// Physically based lighting for every material of `node` and its descendants, with roughness
  /// 1.0 and metalness 0.0 where those properties have no contents.
  static void normalizeMaterials(sg::Node& node);

 private:
  // Loads `model`, reading relative resources from `resourceFolder` only; images with a side
  // above `maximumTextureSide` are dropped with a warning.
  static ModelSceneLoadResult loadScene(const std::filesystem::path& model,
                                        const std::filesystem::path& resourceFolder,
                                        ModelFormat format,
                                        const std::shared_ptr<const ParsedManifest>& parsed,
                                        memory::WorkBudget& budget, import::TextureCache& images,
                                        int maximumTextureSide);
};

}  // namespace orvanel::import::gltf
