#include "import/gltf/gltf_scene_loader.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>

#include "import/common/model_import_error.h"
#include "import/common/model_load_request.h"
#include "import/common/model_reader.h"
#include "import/common/parsed_manifest.h"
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

namespace orvanel::import::gltf {
namespace {

// What the image callback learnt while tinygltf read the document: each image registered with
// the load's texture cache (decoded when the load is complete), or why it could not be.
struct ImageRegistration {
  orvanel::import::TextureCache* images = nullptr;
  int maximumTextureSide = image::kMaximumTextureSide;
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
                                         data, name, registration->maximumTextureSide);
    } else if (!image->uri.empty()) {
      // An image file, just read through the confined file access: the cache knows it by the
      // file, and opens it again (through a copy of the access, which the load outlives) to
      // decode it.
      registered = registration->images->file(
          [files = *registration->files, path = registration->files->lastReadPath()] {
            return files.open(path);
          },
          image->uri, registration->maximumTextureSide);
    } else {
      registered = registration->images->embedded("glTF data URI of image " + std::to_string(index),
                                                  data, name, registration->maximumTextureSide);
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
  return detail::GltfManifestPreflight::uint32(bytes, 0) == 0x46546C67u &&
         detail::GltfManifestPreflight::uint32(bytes, 4) == 1u;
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
    throw detail::GltfManifestPreflightError(detail::GltfManifestPreflightError::Kind::invalidJSON);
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

// Runs one step of a load and gives its errors as the loader's: the loader's own errors, a
// cancellation, the work budget's errors and a lack of memory pass unchanged; the geometry
// budget's error becomes geometryTooLarge and any other error a load failure with its
// description as the reason. With `readerExceptions`, the standard library's errors (which the
// reader throws for some malformed files) become a load failure too; otherwise they pass.
template <typename Step>
auto translatingErrors(const std::filesystem::path& model, bool readerExceptions, Step&& step) {
  try {
    return step();
  } catch (const GltfSceneLoaderError&) {
    throw;
  } catch (const RenderCancelledError&) {
    throw;
  } catch (const memory::WorkBudgetError&) {
    throw;
  } catch (const detail::GltfGeometryBudgetError& error) {
    throw GltfSceneLoaderError::geometryTooLarge(model, error.budgetBytes());
  } catch (const Error& error) {
    throw GltfSceneLoaderError::loadFailed(model, error.description());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    if (!readerExceptions) {
      throw;
    }
    // (A GLB buffer of byteLength 0 reads element 0 of an empty array with at().)
    throw GltfSceneLoaderError::loadFailed(
        model, std::string("The glTF reader stopped on malformed data (") + error.what() + ").");
  }
}

// The model file's bytes with its parsed manifest and the extensions it lists.
struct Preflight {
  fs::LargeFileBytes bytes;
  std::shared_ptr<const nlohmann::json> manifest;
  detail::GltfManifestPreflight::Inspection inspection;
  // The bytes that are the model: a GLB's container length (the preflight checked every chunk
  // against it; bytes past it are not part of the model and are never handed on), or the file.
  std::size_t modelByteCount = 0;
};

// Reads the model file and checks the GLB container's chunk table, the manifest and the glTF
// version. A .gltf manifest the staging parsed from the same bytes is taken as it is. Throws
// GltfSceneLoaderError (unsupportedVersion, loadFailed).
Preflight readPreflight(const std::filesystem::path& model, ModelFormat format,
                        const std::shared_ptr<const ParsedManifest>& parsed) {
  return translatingErrors(model, false, [&] {
    Preflight preflight;
    preflight.bytes =
        fs::readLargeRegularFile(model, detail::GltfManifestPreflight::kMaximumModelByteCount);
    const std::span<const std::uint8_t> data = preflight.bytes.bytes();
    if (format == ModelFormat::glb && isGlbVersion1(data)) {
      throw GltfSceneLoaderError::unsupportedVersion(model);
    }
    if (format == ModelFormat::gltf && parsed != nullptr && parsed->parsedFrom(data)) {
      preflight.manifest = std::shared_ptr<const nlohmann::json>(parsed, &parsed->value);
    } else {
      preflight.manifest = std::make_shared<const nlohmann::json>(
          detail::GltfManifestPreflight::manifest(data, format));
    }
    const nlohmann::json& manifest = *preflight.manifest;
    if (isGltf1Manifest(manifest)) {
      throw GltfSceneLoaderError::unsupportedVersion(model);
    }
    preflight.inspection = {
        detail::GltfManifestPreflight::stringSet("extensionsUsed", manifest),
        detail::GltfManifestPreflight::stringSet("extensionsRequired", manifest)};
    preflight.modelByteCount = format == ModelFormat::glb
                                   ? *detail::GltfManifestPreflight::uint32(data, 8)
                                   : preflight.bytes.size;
    return preflight;
  });
}

// Throws unsupportedRequiredExtensions when a required extension is not drawn.
void refuseUnavailableRequiredExtensions(
    const detail::GltfManifestPreflight::Inspection& inspection) {
  std::vector<std::string> unavailable;
  for (const std::string& name : inspection.extensionsRequired) {
    if (!GltfSceneLoader::drawnExtensions().contains(name)) {
      unavailable.push_back(name);
    }
  }
  if (!unavailable.empty()) {
    throw GltfSceneLoaderError::unsupportedRequiredExtensions(std::move(unavailable));
  }
}

// The document as the reader parsed it, with the images registered while it read.
struct ReadDocument {
  tinygltf::Model document;
  ImageRegistration registration;
  // For a GLB the reader takes apart here: its geometry, read where it lies in the file's bytes
  // (the reader got a container without it).
  std::optional<detail::GlbReaderInput> glbInput;
};

// Vets the manifest and parses the document through tinygltf, reading resources only inside
// `resourceFolder`. Throws GltfSceneLoaderError (loadFailed).
ReadDocument readDocument(const std::filesystem::path& model, ModelFormat format,
                          const Preflight& preflight, const std::filesystem::path& resourceFolder,
                          orvanel::import::TextureCache& images, int maximumTextureSide) {
  ReadDocument read;
  read.registration.images = &images;
  read.registration.maximumTextureSide = maximumTextureSide;
  translatingErrors(model, true, [&] {
    const std::span<const std::uint8_t> data = preflight.bytes.bytes();
    vetManifest(*preflight.manifest);
    if (format == ModelFormat::glb) {
      read.glbInput =
          detail::glbReaderInput(data.first(preflight.modelByteCount), *preflight.manifest);
    }
    const detail::GltfConfinedFileAccess files(resourceFolder);
    tinygltf::TinyGLTF loader;
    files.install(loader);
    read.registration.files = &files;
    loader.SetImageLoader(&registerImage, &read.registration);
    std::string error;
    std::string warning;
    const std::string base = std::filesystem::absolute(resourceFolder).lexically_normal().string();
    const auto* text = reinterpret_cast<const char*>(data.data());
    const bool loaded =
        read.glbInput ? loader.LoadBinaryFromMemory(
                            &read.document, &error, &warning,
                            reinterpret_cast<const unsigned char*>(read.glbInput->container.data()),
                            static_cast<unsigned int>(read.glbInput->container.size()), base)
        : format == ModelFormat::glb
            ? loader.LoadBinaryFromMemory(&read.document, &error, &warning, data.data(),
                                          static_cast<unsigned int>(preflight.modelByteCount), base)
            : loader.LoadASCIIFromString(&read.document, &error, &warning, text,
                                         static_cast<unsigned int>(preflight.bytes.size), base);
    read.registration.files = nullptr;
    checkProcessCancellation();
    if (!loaded) {
      throw GltfSceneLoaderError::loadFailed(model, error.empty() ? warning : error);
    }
  });
  return read;
}

// Converts the document into a scene within the geometry and work budgets (external buffers are
// counted into the work budget first). Throws GltfSceneLoaderError (geometryTooLarge,
// loadFailed); memory::WorkBudgetError passes unchanged.
std::shared_ptr<sg::Scene> convertDocument(const std::filesystem::path& model,
                                           const Preflight& preflight, ReadDocument& read,
                                           const std::filesystem::path& resourceFolder,
                                           memory::WorkBudget& budget,
                                           detail::GltfBufferBytes bufferBytes) {
  for (const tinygltf::Buffer& buffer : read.document.buffers) {
    if (!buffer.uri.empty() && !tinygltf::IsDataURI(buffer.uri)) {
      budget.addModelBytes(buffer.data.size());
    }
  }
  return translatingErrors(model, false, [&] {
    return detail::convertGltfScene(read.document, *preflight.manifest, resourceFolder,
                                    geometryBudget(preflight.modelByteCount, read.document),
                                    std::move(read.registration.registered), budget,
                                    std::move(bufferBytes));
  });
}

// The load's remarks: ignored optional extensions (in name order), images that could not be
// used, and animations shown as a static frame.
std::vector<ModelLoadDiagnostic> loadRemarks(
    const std::filesystem::path& model, ModelFormat format,
    const detail::GltfManifestPreflight::Inspection& inspection, const ReadDocument& read) {
  std::vector<ModelLoadDiagnostic> diagnostics;
  for (const std::string& name : inspection.extensionsUsed) {
    if (!GltfSceneLoader::drawnExtensions().contains(name) &&
        !inspection.extensionsRequired.contains(name)) {
      diagnostics.push_back({ModelDiagnosticSeverity::warning, "gltf.extension-ignored", format,
                             "Optional glTF extension '" + name + "' is not rendered.",
                             model.string()});
    }
  }
  for (const auto& [index, reason] : read.registration.failures) {
    diagnostics.push_back(
        {ModelDiagnosticSeverity::warning, "gltf.texture-unavailable", format,
         "glTF image " + std::to_string(index) + " could not be used as a texture: " + reason,
         model.string()});
  }
  if (!read.document.animations.empty()) {
    diagnostics.push_back({ModelDiagnosticSeverity::info, "gltf.animation-static-frame", format,
                           "glTF animations were loaded as a static render frame.",
                           model.string()});
  }
  return diagnostics;
}

}  // namespace

const std::set<std::string>& GltfSceneLoader::drawnExtensions() {
  // KHR_lights_punctual: the scene converter's lights; KHR_materials_emissive_strength and
  // KHR_texture_transform: the material converter; KHR_mesh_quantization: the accessor reader's
  // integer and normalised components. Draco and BasisU data, transmission, volume, clearcoat,
  // sheen, variants, GPU instancing and the rest are not read.
  static const std::set<std::string> extensions = {
      "KHR_lights_punctual", "KHR_materials_emissive_strength", "KHR_mesh_quantization",
      "KHR_texture_transform"};
  return extensions;
}

ModelSceneLoadResult GltfSceneLoader::loadScene(const ModelLoadRequest& request) {
  return loadScene(request.modelPath, request.modelPath.parent_path(), request.format,
                   request.manifest, *request.budget, *request.images, request.maximumTextureSide);
}

ModelSceneLoadResult GltfSceneLoader::loadScene(
    const std::filesystem::path& model, const std::vector<std::filesystem::path>& assetDirectories,
    ModelFormat format) {
  memory::WorkBudget budget = memory::WorkBudget::forModelFile(model);
  orvanel::import::TextureCache images;
  return loadScene(model, assetDirectories.empty() ? model.parent_path() : assetDirectories.front(),
                   format, nullptr, budget, images, image::kMaximumTextureSide);
}

ModelSceneLoadResult GltfSceneLoader::loadScene(
    const std::filesystem::path& model, const std::filesystem::path& resourceFolder,
    ModelFormat format, const std::shared_ptr<const ParsedManifest>& parsed,
    memory::WorkBudget& budget, import::TextureCache& images, int maximumTextureSide) {
  try {
    Preflight preflight = readPreflight(model, format, parsed);
    refuseUnavailableRequiredExtensions(preflight.inspection);

    ReadDocument read =
        readDocument(model, format, preflight, resourceFolder, images, maximumTextureSide);
    // Only geometry read in place keeps the file's bytes from here on.
    detail::GltfBufferBytes bufferBytes;
    std::weak_ptr<const std::uint8_t[]> inPlaceBytes;
    const std::span<const std::uint8_t> fileBytes = preflight.bytes.bytes();
    if (read.glbInput) {
      bufferBytes = {preflight.bytes.data, std::move(read.glbInput->buffers)};
      inPlaceBytes = preflight.bytes.data;
      read.glbInput.reset();
    }
    preflight.bytes = {};

    std::shared_ptr<sg::Scene> scene =
        convertDocument(model, preflight, read, resourceFolder, budget, std::move(bufferBytes));
    const auto& converted = scene->rootNode()->children();
    if (std::none_of(converted.begin(), converted.end(),
                     [](const auto& child) { return containsRenderableGeometry(*child); })) {
      throw GltfSceneLoaderError::emptyScene(model);
    }
    if (const auto stillRead = inPlaceBytes.lock()) {
      releaseUnreadFileBytes(fileBytes, *scene);
    }

    std::vector<ModelLoadDiagnostic> diagnostics =
        loadRemarks(model, format, preflight.inspection, read);
    normalizeMaterials(*scene->rootNode());
    return {std::move(scene), std::move(diagnostics), std::nullopt};
  } catch (const std::bad_alloc&) {
    throw GltfSceneLoaderError::outOfMemory(model);
  }
}

bool GltfSceneLoader::containsRenderableGeometry(const sg::Node& node) {
  return containsGeometry(node);
}

void GltfSceneLoader::normalizeMaterials(sg::Node& node) {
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

}  // namespace orvanel::import::gltf
