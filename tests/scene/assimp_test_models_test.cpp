// Every OBJ, DAE, STL and PLY file of Debian's assimp-testmodels package loads into the scene
// controller or fails with a clear error, and the triangles the controller counts agree with
// Assimp's own reading of the file (where Assimp can read it).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include "import/obj/obj_material_library_error.h"
#include "scene/scene_controller.h"
#include "support/program_road_loading.h"
#include "types/model_format.h"

namespace orvanel {
namespace {

namespace fs = std::filesystem;

const fs::path kModels("/usr/share/assimp/models");

std::vector<fs::path> testModels() {
  std::vector<fs::path> files;
  if (!fs::is_directory(kModels)) {
    return files;
  }
  for (const auto& entry : fs::recursive_directory_iterator(kModels)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    std::optional<ModelFormat> format = modelFormatForFile(entry.path());
    if (format == ModelFormat::obj || format == ModelFormat::dae || format == ModelFormat::stl ||
        format == ModelFormat::ply) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Assimp's own count: the triangles of every mesh each node shows (without the made-up meshes
// Assimp draws for a skeleton alone).
std::optional<std::int64_t> assimpTriangleCount(const fs::path& file) {
  Assimp::Importer importer;
  importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
  const aiScene* scene = importer.ReadFile(
      file.string(), aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                         aiProcess_SortByPType | aiProcess_GenSmoothNormals |
                         aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights);
  if (scene == nullptr || scene->mRootNode == nullptr) {
    return std::nullopt;
  }
  std::int64_t triangles = 0;
  std::vector<const aiNode*> stack{scene->mRootNode};
  while (!stack.empty()) {
    const aiNode* node = stack.back();
    stack.pop_back();
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
      for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        triangles += mesh->mFaces[f].mNumIndices == 3 ? 1 : 0;
      }
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) {
      stack.push_back(node->mChildren[i]);
    }
  }
  return triangles;
}

TEST(AssimpTestModelsTest, EveryFileLoadsOrFailsClearly) {
  std::vector<fs::path> files = testModels();
  if (files.empty()) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  int loaded = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    ModelFormat format = *modelFormatForFile(file);
    std::optional<std::int64_t> expected = assimpTriangleCount(file);
    SceneController controller;
    try {
      testing::loadAsTheProgramDoes(controller, file, format);
    } catch (const import::obj::ObjMaterialLibraryError& refused) {
      // The material-library normaliser refuses unsafe paths (such as "../tex.jpg") and
      // malformed directives before the file is read.
      EXPECT_EQ(format, ModelFormat::obj) << refused.description();
      continue;
    } catch (const std::exception& failure) {
      EXPECT_GT(std::string(failure.what()).size(), 10u);
      // Assimp itself rejects it, or it has nothing to show.
      EXPECT_TRUE(!expected || *expected == 0 || format == ModelFormat::stl ||
                  format == ModelFormat::ply)
          << failure.what();
      continue;
    }
    ++loaded;
    // STL and PLY files are read by readers of our own, which also read what Assimp refuses
    // (an STL file with an empty solid besides others); so is an OBJ file of vertices without
    // faces, a point cloud.
    const bool ownReader = format == ModelFormat::stl || format == ModelFormat::ply ||
                           file.filename() == "point_cloud.obj";
    ASSERT_TRUE(expected || ownReader) << "Assimp cannot read a file the controller loaded";
    if (expected) {
      EXPECT_EQ(controller.modelInfo().triangleCount, *expected);
    }
    EXPECT_EQ(controller.modelEntries().size(), 1u);
    ModelRenderBounds bounds = controller.currentModelRenderBounds();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_LE(bounds.min[axis], bounds.max[axis]);
    }
  }
  EXPECT_GT(loaded, static_cast<int>(files.size()) / 2);
}

}  // namespace
}  // namespace orvanel
