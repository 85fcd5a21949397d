#include "import/gltf_scene_loader.h"

#include <algorithm>
#include <span>

#include "import/detail/gltf_confined_file_access.h"
#include "import/detail/gltf_scene_converter.h"
#include "import/detail/tiny_gltf_config.h"
#include "import/gltf_manifest_preflight.h"
#include "import/gltf_resource_uri.h"
#include "import/gltf_scene_loader_error.h"
#include "import/model_import_error.h"
#include "import/texture_file_loader.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_error.h"
#include "platform/scene/node.h"

namespace orvanel {
namespace {

// What the image callback learnt while tinygltf read the document.
struct ImageDecoding {
  std::vector<std::pair<int, std::string>> failures;  // image index, reason
};

bool decodeImage(tinygltf::Image* image, const int index, std::string*, std::string*, int, int,
                 const unsigned char* bytes, int size, void* userData) {
  auto* decoding = static_cast<ImageDecoding*>(userData);
  try {
    image::RgbaImage decoded = image::decodeImage(
        std::span(bytes, static_cast<std::size_t>(std::max(size, 0))), image::kMaximumTextureSide);
    image->width = decoded.width;
    image->height = decoded.height;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(decoded.pixels);
  } catch (const Error& error) {
    // An image that cannot be decoded leaves its material untextured; the load goes on.
    decoding->failures.emplace_back(index, error.description());
  }
  return true;
}

// Every buffer and image URI, of glTF and GLB alike, must be embedded data or a safe relative
// path. An image stored in a buffer view must lie inside its buffer as declared, because the
// reader hands those bytes to the image callback without checking them.
void vetManifest(const nlohmann::json& manifest) {
  for (const char* key : {"buffers", "images"}) {
    const auto member = manifest.find(key);
    if (member == manifest.end() || !member->is_array()) {
      continue;
    }
    for (const nlohmann::json& element : *member) {
      if (!element.is_object()) {
        continue;
      }
      const auto uri = element.find("uri");
      if (uri != element.end() && uri->is_string() &&
          checkGltfResourceUri(uri->get<std::string>()).kind ==
              GltfResourceUriCheck::Kind::unsafe) {
        throw ModelImportError::unsafeResourcePath(uri->get<std::string>());
      }
    }
  }

  const auto array = [&](const char* key) -> const nlohmann::json* {
    const auto member = manifest.find(key);
    return member != manifest.end() && member->is_array() ? &*member : nullptr;
  };
  const auto unsignedAt = [](const nlohmann::json& object, const char* key,
                             std::uint64_t fallback) -> std::optional<std::uint64_t> {
    const auto member = object.find(key);
    if (member == object.end()) {
      return fallback;
    }
    if (!member->is_number_unsigned()) {
      return std::nullopt;
    }
    return member->get<std::uint64_t>();
  };
  const nlohmann::json* images = array("images");
  const nlohmann::json* views = array("bufferViews");
  const nlohmann::json* buffers = array("buffers");
  if (images == nullptr) {
    return;
  }
  const auto invalid = [] {
    throw GLTFManifestPreflightError(GLTFManifestPreflightError::Kind::invalidJSON);
  };
  for (const nlohmann::json& image : *images) {
    if (!image.is_object() || !image.contains("bufferView")) {
      continue;
    }
    const auto viewIndex = unsignedAt(image, "bufferView", 0);
    if (!viewIndex || views == nullptr || *viewIndex >= views->size() ||
        !(*views)[*viewIndex].is_object()) {
      invalid();
    }
    const nlohmann::json& view = (*views)[*viewIndex];
    const auto bufferIndex = unsignedAt(view, "buffer", UINT64_MAX);
    const auto offset = unsignedAt(view, "byteOffset", 0);
    const auto length = unsignedAt(view, "byteLength", UINT64_MAX);
    if (!bufferIndex || !offset || !length || buffers == nullptr ||
        *bufferIndex >= buffers->size() || !(*buffers)[*bufferIndex].is_object()) {
      invalid();
    }
    const auto bufferLength = unsignedAt((*buffers)[*bufferIndex], "byteLength", 0);
    if (!bufferLength || *offset >= *bufferLength || *length > *bufferLength - *offset ||
        *length > static_cast<std::uint64_t>(INT32_MAX)) {
      invalid();
    }
  }
}

}  // namespace

const std::set<std::string>& GLTFSceneLoader::unsupportedPluginExtensions() {
  static const std::set<std::string> extensions = {"KHR_draco_mesh_compression",
                                                   "KHR_texture_basisu"};
  return extensions;
}

const std::set<std::string>& GLTFSceneLoader::supportedExtensions() {
  static const std::set<std::string> extensions = {
      "KHR_lights_punctual", "KHR_materials_emissive_strength", "KHR_mesh_quantization",
      "KHR_texture_transform"};
  return extensions;
}

ModelSceneLoadResult GLTFSceneLoader::loadScene(
    const std::filesystem::path& model, const std::vector<std::filesystem::path>& assetDirectories,
    ModelFormat format) {
  // 1. Preflight.
  std::string bytes;
  nlohmann::json manifest;
  GLTFManifestPreflight::Inspection inspection;
  const auto data = [&] {
    return std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  };
  try {
    bytes = fs::readRegularFile(model, GLTFManifestPreflight::kMaximumModelByteCount);
    manifest = GLTFManifestPreflight::manifest(data(), format);
    inspection = {GLTFManifestPreflight::stringSet("extensionsUsed", manifest),
                  GLTFManifestPreflight::stringSet("extensionsRequired", manifest)};
  } catch (const Error& error) {
    throw GLTFSceneLoaderError::loadFailed(model, error.description());
  }

  // 2. Required extensions: those nothing renders, and (beyond them) those the conversion does
  // not honour.
  std::vector<std::string> unavailable;
  for (const std::string& name : inspection.extensionsRequired) {
    if (unsupportedPluginExtensions().contains(name) || !supportedExtensions().contains(name)) {
      unavailable.push_back(name);
    }
  }
  if (!unavailable.empty()) {
    throw GLTFSceneLoaderError::unsupportedRequiredExtensions(std::move(unavailable));
  }

  // 3. Load through tinygltf, reading resources only inside the resource folder.
  const std::filesystem::path resourceFolder =
      assetDirectories.empty() ? model.parent_path() : assetDirectories.front();
  tinygltf::Model document;
  ImageDecoding decoding;
  try {
    vetManifest(manifest);
    const detail::GltfConfinedFileAccess files(resourceFolder);
    tinygltf::TinyGLTF loader;
    files.install(loader);
    loader.SetImageLoader(&decodeImage, &decoding);
    std::string error;
    std::string warning;
    const std::string base = std::filesystem::absolute(resourceFolder).lexically_normal().string();
    const bool loaded =
        format == ModelFormat::glb
            ? loader.LoadBinaryFromMemory(&document, &error, &warning, data().data(),
                                          static_cast<unsigned int>(bytes.size()), base)
            : loader.LoadASCIIFromString(&document, &error, &warning, bytes.data(),
                                         static_cast<unsigned int>(bytes.size()), base);
    if (!loaded) {
      throw GLTFSceneLoaderError::loadFailed(model, error.empty() ? warning : error);
    }
  } catch (const GLTFSceneLoaderError&) {
    throw;
  } catch (const Error& error) {
    throw GLTFSceneLoaderError::loadFailed(model, error.description());
  }
  bytes.clear();
  bytes.shrink_to_fit();

  // 4. Convert, and insist on geometry.
  std::shared_ptr<sg::Scene> scene;
  try {
    scene = detail::convertGltfScene(document, manifest, resourceFolder);
  } catch (const Error& error) {
    throw GLTFSceneLoaderError::loadFailed(model, error.description());
  }
  const auto& children = scene->rootNode()->children();
  if (std::none_of(children.begin(), children.end(),
                   [](const auto& child) { return containsRenderableGeometry(*child); })) {
    throw GLTFSceneLoaderError::emptyScene(model);
  }

  // 5. and 6. Remarks: ignored optional extensions, undecodable images, animations.
  std::vector<ModelLoadDiagnostic> diagnostics;
  for (const std::string& name : inspection.extensionsUsed) {
    if (unsupportedPluginExtensions().contains(name) &&
        !inspection.extensionsRequired.contains(name)) {
      diagnostics.push_back({ModelDiagnosticSeverity::warning, "gltf.extension-ignored", format,
                             "Optional glTF extension '" + name + "' is not rendered.",
                             model.string()});
    }
  }
  for (const auto& [index, reason] : decoding.failures) {
    diagnostics.push_back(
        {ModelDiagnosticSeverity::warning, "gltf.texture-unavailable", format,
         "glTF image " + std::to_string(index) + " could not be used as a texture: " + reason,
         model.string()});
  }
  if (!document.animations.empty()) {
    diagnostics.push_back({ModelDiagnosticSeverity::info, "gltf.animation-static-frame", format,
                           "glTF animations were loaded as a static render frame.",
                           model.string()});
  }

  // 7. Material defaults.
  normalizeMaterials(*scene->rootNode());
  return {std::move(scene), std::move(diagnostics), std::nullopt};
}

bool GLTFSceneLoader::containsRenderableGeometry(const sg::Node& node) {
  if (node.geometry()) {
    return true;
  }
  bool found = false;
  const_cast<sg::Node&>(node).enumerateChildNodes([&](sg::Node& child, bool& stop) {
    if (child.geometry()) {
      found = true;
      stop = true;
    }
  });
  return found;
}

void GLTFSceneLoader::normalizeMaterials(sg::Node& node) {
  node.enumerateHierarchy([](sg::Node& visited, bool&) {
    if (!visited.geometry()) {
      return;
    }
    for (const auto& material : visited.geometry()->materials()) {
      material->lightingModel = sg::LightingModel::physicallyBased;
      if (!material->roughness.hasContents()) {
        material->roughness.contents = 1.0;
      }
      if (!material->metalness.hasContents()) {
        material->metalness.contents = 0.0;
      }
    }
  });
}

}  // namespace orvanel
