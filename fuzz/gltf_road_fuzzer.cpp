// libFuzzer target over the glTF and GLB road: any input must be loaded or refused with an
// orvanel::Error, never crash, hang or allocate without bound. The input is inspected by the
// manifest preflight, then written as a model file (GLB when it starts with the container's
// magic, glTF otherwise) and loaded and converted into a scene in a folder of its own, so that
// resource URIs find nothing outside it. Built and run by fuzz/run_all.sh.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "import/gltf/gltf_manifest_preflight.h"
#include "import/gltf/gltf_scene_loader.h"
#include "platform/error/error.h"

namespace {

const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "gltf-fuzz-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const bool glb = size >= 4 && std::string_view(reinterpret_cast<const char*>(data), 4) == "glTF";
  const orvanel::ModelFormat format = glb ? orvanel::ModelFormat::glb : orvanel::ModelFormat::gltf;
  try {
    (void)orvanel::import::gltf::detail::GltfManifestPreflight::inspect(bytes, format);
  } catch (const orvanel::Error&) {
  }
  const std::filesystem::path model = scratchFolder() / (glb ? "model.glb" : "model.gltf");
  std::ofstream(model, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    (void)orvanel::import::gltf::GltfSceneLoader::loadScene(model, {}, format);
  } catch (const orvanel::Error&) {
  }
  return 0;
}
