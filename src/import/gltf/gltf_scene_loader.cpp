#include "import/gltf/gltf_scene_loader.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>

#include "import/common/model_import_error.h"
#include "import/common/texture_file_loader.h"
#include "import/gltf/glb_container_split.h"
#include "import/gltf/gltf_confined_file_access.h"
#include "import/gltf/gltf_conversion_error.h"
#include "import/gltf/gltf_manifest_preflight.h"
#include "import/gltf/gltf_resource_uri.h"
#include "import/gltf/gltf_scene_converter.h"
#include "import/gltf/gltf_scene_loader_error.h"
#include "import/gltf/tiny_gltf_config.h"
#include "platform/fs/large_file_bytes.h"
#include "platform/image/image_decoder.h"
#include "platform/memory/page_release.h"
#include "platform/memory/work_budget_error.h"
#include "platform/process/process_cancellation.h"
#include "platform/scene/node.h"

namespace orvanel {
namespace {

// What the image callback learnt while tinygltf read the document: each image registered with
// the load's texture cache (decoded when the load is complete), or why it could not be.
struct ImageRegistration {
  loaders::TextureCache* images = nullptr;
  const detail::GltfConfinedFileAccess* files = nullptr;
  std::vector<std::shared_ptr<image::TextureImage>> registered;  // by image index
  std::vector<std::pair<int, std::string>> failures;             // image index, reason
};

bool registerImage(tinygltf::Image* image, const int index, std::string*, std::string*, int, int,
                   const unsigned char* bytes, int size, void* userData) {
  auto* registration = static_cast<ImageRegistration*>(userData);
  const std::span<const std::uint8_t> data(bytes, static_cast<std::size_t>(std::max(size, 0)));
  const std::string name = "glTF image " + std::to_string(index);
  try {
    std::shared_ptr<image::TextureImage> registered;
    if (image->bufferView >= 0) {
      // Images in one buffer view are one image.
      registered =
          registration->images->embedded("glTF buffer view " + std::to_string(image->bufferView),
                                         data, name, image::kMaximumTextureSide);
    } else if (!image->uri.empty()) {
      // An image file, just read through the confined file access: the cache knows it by the
      // file, and opens it again (through a copy of the access, which the load outlives) to
      // decode it.
      registered = registration->images->file(
          [files = *registration->files, path = registration->files->lastReadPath()] {
            return files.open(path);
          },
          image->uri, image::kMaximumTextureSide);
    } else {
      registered = registration->images->embedded("glTF data URI of image " + std::to_string(index),
                                                  data, name, image::kMaximumTextureSide);
    }
    // The pixels are kept by the cache, not in the document.
    image->width = registered->declaredSize().width;
    image->height = registered->declaredSize().height;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    if (index >= 0) {
      if (static_cast<std::size_t>(index) >= registration->registered.size()) {
        registration->registered.resize(static_cast<std::size_t>(index) + 1);
      }
      registration->registered[static_cast<std::size_t>(index)] = std::move(registered);
    }
  } catch (const Error& error) {
    // An image that cannot be used leaves its material untextured; the load goes on.
    registration->failures.emplace_back(index, error.description());
  } catch (const std::bad_alloc&) {
    registration->failures.emplace_back(index, "Not enough memory to read the image.");
  }
  return true;
}

// glTF 1.0: a GLB container of version 1, or a manifest whose asset version is 1.x (a text or
// a number), or one without a version whose meshes are a dictionary as 1.0 wrote them.
bool isGlbVersion1(std::span<const std::uint8_t> bytes) {
  return GLTFManifestPreflight::uint32(bytes, 0) == 0x46546C67u &&
         GLTFManifestPreflight::uint32(bytes, 4) == 1u;
}

bool isGltf1Manifest(const nlohmann::json& manifest) {
  const auto asset = manifest.find("asset");
  if (asset != manifest.end() && asset->is_object()) {
    const auto version = asset->find("version");
    if (version != asset->end()) {
      if (version->is_string()) {
        const std::string text = version->get<std::string>();
        return text == "1" || text.starts_with("1.");
      }
      return version->is_number() && version->get<double>() >= 1.0 && version->get<double>() < 2.0;
    }
  }
  const auto meshes = manifest.find("meshes");
  return meshes != manifest.end() && meshes->is_object();
}

// A byte offset the reader would take as 0 when it is negative or too large for its field: an
// accessor's must be a non-negative integer, a sparse accessor's indices and values offsets a
// non-negative integer within their buffer view.
void vetAccessorOffsets(const nlohmann::json& manifest) {
  const auto accessors = manifest.find("accessors");
  if (accessors == manifest.end() || !accessors->is_array()) {
    return;
  }
  const auto views = manifest.find("bufferViews");
  const auto viewLength = [&](const nlohmann::json& reference) -> std::optional<std::uint64_t> {
    const auto index = reference.find("bufferView");
    if (views == manifest.end() || !views->is_array() || index == reference.end() ||
        !index->is_number_unsigned() || index->get<std::uint64_t>() >= views->size()) {
      return std::nullopt;
    }
    const nlohmann::json& view = (*views)[index->get<std::size_t>()];
    const auto length = view.is_object() ? view.find("byteLength") : view.end();
    if (!view.is_object() || length == view.end() || !length->is_number_unsigned()) {
      return std::nullopt;
    }
    return length->get<std::uint64_t>();
  };
  std::size_t index = 0;
  for (const nlohmann::json& accessor : *accessors) {
    const auto refuse = [&] {
      throw detail::GltfConversionError("glTF accessor " + std::to_string(index) +
                                        " has a byte offset outside its buffer view.");
    };
    if (!accessor.is_object()) {
      ++index;
      continue;
    }
    if (const auto offset = accessor.find("byteOffset");
        offset != accessor.end() && !offset->is_number_unsigned()) {
      refuse();
    }
    const auto sparse = accessor.find("sparse");
    if (sparse != accessor.end() && sparse->is_object()) {
      for (const char* part : {"indices", "values"}) {
        const auto reference = sparse->find(part);
        if (reference == sparse->end() || !reference->is_object()) {
          continue;
        }
        const auto offset = reference->find("byteOffset");
        if (offset == reference->end()) {
          continue;
        }
        if (!offset->is_number_unsigned() ||
            offset->get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) {
          refuse();
        }
        if (const auto length = viewLength(*reference);
            length && offset->get<std::uint64_t>() > *length) {
          refuse();
        }
      }
    }
    ++index;
  }
}

// The bytes the accessors of a model may decode to: 64 times the model's own bytes (the file
// and its external buffers) plus 256 MiB.
std::uint64_t geometryBudget(std::uint64_t fileBytes, const tinygltf::Model& document) {
  std::uint64_t modelBytes = fileBytes;
  for (const tinygltf::Buffer& buffer : document.buffers) {
    if (!buffer.uri.empty() && !tinygltf::IsDataURI(buffer.uri)) {
      modelBytes += buffer.data.size();
    }
  }
  return 64 * modelBytes + (std::uint64_t{256} << 20);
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
  vetAccessorOffsets(manifest);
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

// Gives back the pages of a GLB file's bytes that no geometry source or element of `scene` reads
// in place (the manifest, the indices and images that were copied or decoded, and whatever
// else).
void releaseUnreadFileBytes(std::span<const std::uint8_t> file, sg::Scene& scene) {
  std::vector<std::span<const std::uint8_t>> read;
  const auto keep = [&read](auto values) {
    read.emplace_back(reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes());
  };
  const auto addSources = [&](const sg::Geometry& geometry) {
    for (const auto& source : geometry.sources()) {
      keep(source->data());
    }
    for (const auto& element : geometry.elements()) {
      keep(element->indices());
    }
  };
  scene.rootNode()->enumerateHierarchy([&](sg::Node& node, bool&) {
    if (node.geometry()) {
      addSources(*node.geometry());
    }
    if (node.morpher()) {
      for (const auto& target : node.morpher()->targets) {
        addSources(*target);
      }
    }
  });
  memory::releasePagesOutside(file, std::move(read));
}

}  // namespace

const std::set<std::string>& GLTFSceneLoader::drawnExtensions() {
  // KHR_lights_punctual: the scene converter's lights; KHR_materials_emissive_strength and
  // KHR_texture_transform: the material converter; KHR_mesh_quantization: the accessor reader's
  // integer and normalised components. Draco and BasisU data, transmission, volume, clearcoat,
  // sheen, variants, GPU instancing and the rest are not read.
  static const std::set<std::string> extensions = {
      "KHR_lights_punctual", "KHR_materials_emissive_strength", "KHR_mesh_quantization",
      "KHR_texture_transform"};
  return extensions;
}

ModelSceneLoadResult GLTFSceneLoader::loadScene(
    const std::filesystem::path& model, const std::vector<std::filesystem::path>& assetDirectories,
    ModelFormat format) {
  memory::WorkBudget budget = memory::WorkBudget::forModelFile(model);
  loaders::TextureCache images;
  return loadScene(model, assetDirectories, format, budget, images);
}

ModelSceneLoadResult GLTFSceneLoader::loadScene(
    const std::filesystem::path& model, const std::vector<std::filesystem::path>& assetDirectories,
    ModelFormat format, memory::WorkBudget& budget, loaders::TextureCache& images) {
  try {
    return loadSceneOrThrow(model, assetDirectories, format, budget, images);
  } catch (const std::bad_alloc&) {
    throw GLTFSceneLoaderError::outOfMemory(model);
  }
}

ModelSceneLoadResult GLTFSceneLoader::loadSceneOrThrow(
    const std::filesystem::path& model, const std::vector<std::filesystem::path>& assetDirectories,
    ModelFormat format, memory::WorkBudget& budget, loaders::TextureCache& images) {
  // 1. Preflight: the GLB container's chunk table, the manifest, glTF 1.0.
  fs::LargeFileBytes bytes;
  nlohmann::json manifest;
  GLTFManifestPreflight::Inspection inspection;
  const auto data = [&] { return bytes.bytes(); };
  try {
    bytes = fs::readLargeRegularFile(model, GLTFManifestPreflight::kMaximumModelByteCount);
    if (format == ModelFormat::glb && isGlbVersion1(data())) {
      throw GLTFSceneLoaderError::unsupportedVersion(model);
    }
    manifest = GLTFManifestPreflight::manifest(data(), format);
    if (isGltf1Manifest(manifest)) {
      throw GLTFSceneLoaderError::unsupportedVersion(model);
    }
    inspection = {GLTFManifestPreflight::stringSet("extensionsUsed", manifest),
                  GLTFManifestPreflight::stringSet("extensionsRequired", manifest)};
  } catch (const GLTFSceneLoaderError&) {
    throw;
  } catch (const RenderCancelledError&) {
    throw;
  } catch (const Error& error) {
    throw GLTFSceneLoaderError::loadFailed(model, error.description());
  }
  // The preflight checked every chunk against the container's length; bytes past it are not
  // part of the model and are never handed on.
  const std::size_t modelByteCount =
      format == ModelFormat::glb ? *GLTFManifestPreflight::uint32(data(), 8) : bytes.size;

  // 2. Required extensions that are not drawn.
  std::vector<std::string> unavailable;
  for (const std::string& name : inspection.extensionsRequired) {
    if (!drawnExtensions().contains(name)) {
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
  ImageRegistration registration;
  registration.images = &images;
  // A GLB's geometry is read where it lies in the file's bytes; the reader gets a container
  // without it.
  std::optional<detail::GlbReaderInput> glbInput;
  try {
    vetManifest(manifest);
    if (format == ModelFormat::glb) {
      glbInput = detail::glbReaderInput(data().first(modelByteCount), manifest);
    }
    const detail::GltfConfinedFileAccess files(resourceFolder);
    tinygltf::TinyGLTF loader;
    files.install(loader);
    registration.files = &files;
    loader.SetImageLoader(&registerImage, &registration);
    std::string error;
    std::string warning;
    const std::string base = std::filesystem::absolute(resourceFolder).lexically_normal().string();
    const auto* text = reinterpret_cast<const char*>(data().data());
    const bool loaded =
        glbInput ? loader.LoadBinaryFromMemory(
                       &document, &error, &warning,
                       reinterpret_cast<const unsigned char*>(glbInput->container.data()),
                       static_cast<unsigned int>(glbInput->container.size()), base)
        : format == ModelFormat::glb
            ? loader.LoadBinaryFromMemory(&document, &error, &warning, data().data(),
                                          static_cast<unsigned int>(modelByteCount), base)
            : loader.LoadASCIIFromString(&document, &error, &warning, text,
                                         static_cast<unsigned int>(bytes.size), base);
    checkProcessCancellation();
    if (!loaded) {
      throw GLTFSceneLoaderError::loadFailed(model, error.empty() ? warning : error);
    }
  } catch (const GLTFSceneLoaderError&) {
    throw;
  } catch (const RenderCancelledError&) {
    throw;
  } catch (const Error& error) {
    throw GLTFSceneLoaderError::loadFailed(model, error.description());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    // The reader throws the standard library's errors for some malformed files (a GLB buffer
    // of byteLength 0 reads element 0 of an empty array with at()).
    throw GLTFSceneLoaderError::loadFailed(
        model, std::string("The glTF reader stopped on malformed data (") + error.what() + ").");
  }
  // Only geometry read in place keeps the file's bytes from here on.
  detail::GltfBufferBytes bufferBytes;
  std::weak_ptr<const std::uint8_t[]> inPlaceBytes;
  const std::span<const std::uint8_t> fileBytes = data();
  if (glbInput) {
    bufferBytes = {bytes.data, std::move(glbInput->buffers)};
    inPlaceBytes = bytes.data;
    glbInput.reset();
  }
  bytes = {};

  // 4. Convert within the geometry and work budgets, and insist on geometry.
  for (const tinygltf::Buffer& buffer : document.buffers) {
    if (!buffer.uri.empty() && !tinygltf::IsDataURI(buffer.uri)) {
      budget.addModelBytes(buffer.data.size());
    }
  }
  std::shared_ptr<sg::Scene> scene;
  try {
    scene = detail::convertGltfScene(
        document, manifest, resourceFolder, geometryBudget(modelByteCount, document),
        std::move(registration.registered), budget, std::move(bufferBytes));
  } catch (const detail::GltfGeometryBudgetError& error) {
    throw GLTFSceneLoaderError::geometryTooLarge(model, error.budgetBytes());
  } catch (const memory::WorkBudgetError&) {
    throw;
  } catch (const RenderCancelledError&) {
    throw;
  } catch (const Error& error) {
    throw GLTFSceneLoaderError::loadFailed(model, error.description());
  }
  if (const auto stillRead = inPlaceBytes.lock()) {
    releaseUnreadFileBytes(fileBytes, *scene);
  }
  const auto& children = scene->rootNode()->children();
  if (std::none_of(children.begin(), children.end(),
                   [](const auto& child) { return containsRenderableGeometry(*child); })) {
    throw GLTFSceneLoaderError::emptyScene(model);
  }

  // 5. and 6. Remarks: ignored optional extensions, undecodable images, animations.
  std::vector<ModelLoadDiagnostic> diagnostics;
  for (const std::string& name : inspection.extensionsUsed) {
    if (!drawnExtensions().contains(name) && !inspection.extensionsRequired.contains(name)) {
      diagnostics.push_back({ModelDiagnosticSeverity::warning, "gltf.extension-ignored", format,
                             "Optional glTF extension '" + name + "' is not rendered.",
                             model.string()});
    }
  }
  for (const auto& [index, reason] : registration.failures) {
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
