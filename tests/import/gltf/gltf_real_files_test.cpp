/*
 * Loads every .gltf and .glb file under an installed sample folder, in sorted order. Each file
 * must either give a scene or fail with a GltfSceneLoaderError whose description starts with the
 * file's name or that reports unsupported required extensions. The test is skipped when the folder
 * is absent, and more than half of the files must convert.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "import/gltf/gltf_scene_loader.h"
#include "import/gltf/gltf_scene_loader_error.h"

namespace orvanel::import::gltf {
namespace {

namespace stdfs = std::filesystem;

// Files nobody here wrote: Debian's assimp-testmodels. Each glTF or GLB either converts or fails
// with the loader's own error and a sentence naming the file; nothing crashes.
TEST(GltfRealFilesTest, EveryAssimpTestModelConvertsOrFailsClearly) {
  const stdfs::path root = "/usr/share/assimp/models/glTF2";
  if (!stdfs::is_directory(root)) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  std::vector<stdfs::path> models;
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".gltf" || extension == ".glb")) {
      models.push_back(entry.path());
    }
  }
  std::sort(models.begin(), models.end());
  // More than twenty files are required, so a near-empty folder cannot pass the half-converted
  // check at the end.
  ASSERT_GT(models.size(), 20u);

  std::size_t converted = 0;
  for (const stdfs::path& model : models) {
    SCOPED_TRACE(model.string());
    const ModelFormat format = model.extension() == ".glb" ? ModelFormat::glb : ModelFormat::gltf;
    try {
      const ModelSceneLoadResult result =
          GltfSceneLoader::loadScene(model, {model.parent_path()}, format);
      EXPECT_TRUE(result.scene);
      ++converted;
    } catch (const GltfSceneLoaderError& error) {
      // A find result of 0 means the description begins with the file name, not merely contains
      // it.
      const bool namesFile = error.description().find(model.filename().string()) == 0;
      const bool namesExtensions =
          error.kind() == GltfSceneLoaderError::Kind::unsupportedRequiredExtensions;
      EXPECT_TRUE(namesFile || namesExtensions) << error.description();
      // Setting this environment variable prints each failure with the loader's underlying message
      // beside the file path.
      if (std::getenv("ORVANEL_SHOW_GLTF_FAILURES") != nullptr) {
        std::cout << model.string() << ": " << error.description() << " ("
                  << error.underlyingDescription().value_or("") << ")\n";
      }
    }
  }
  // Most of the sample models are valid glTF.
  EXPECT_GT(converted, models.size() / 2);
  // The two counts go into the test report as properties.
  RecordProperty("converted", static_cast<int>(converted));
  RecordProperty("models", static_cast<int>(models.size()));
}

}  // namespace
}  // namespace orvanel::import::gltf
