// Loads every FBX file of Debian's assimp-testmodels and compares what both readers must agree
// on with Assimp: node names and hierarchy, triangle counts and geometry bounds after the same
// axis conversion.
#include "import/fbx/fbx_load_error.h"
#include "import/fbx/fbx_loader.h"
#include "import/fbx/fbx_scene_builder.h"
#include "import/fbx/fbx_scene_builder_error.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvanel::import::fbx {
namespace {

// Where the test models are installed; when the folder is missing, modelFiles returns nothing and
// the parameterised suite gets no cases.
const std::filesystem::path kModels = "/usr/share/assimp/models/FBX";

// Collects regular files under kModels whose extension is .fbx in any letter case, sorted so case
// order and names stay the same from run to run.
std::vector<std::filesystem::path> modelFiles() {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(kModels)) {
    return files;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kModels)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (entry.is_regular_file() && extension == ".fbx") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Starts with min above max, so the first added point sets both; empty() stays true until a point
// is added.
struct Bounds {
  glm::dvec3 min{1e300};
  glm::dvec3 max{-1e300};
  void add(const glm::dvec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  bool empty() const { return min.x > max.x; }
};

// Edges are a multiset of names, so two siblings with the same name count twice, and the
// comparison depends neither on ids nor on traversal order.
struct Summary {
  std::multiset<std::pair<std::string, std::string>> edges;  // (parent name, child name)
  std::size_t triangles = 0;
  Bounds bounds;
};

// Walks every non-root node and records its edge, writing a root parent as "<root>" to match the
// label summariseAssimp starts from. It also adds the mesh's triangles, and its vertices moved to
// world space by geometryToWorld.
Summary summarise(const Scene& scene) {
  Summary summary;
  for (const Node& node : scene.nodes) {
    if (node.isRoot) {
      continue;
    }
    const Node& parent = scene.nodes[*node.parent];
    summary.edges.emplace(parent.isRoot ? std::string("<root>") : parent.name, node.name);
    if (node.mesh) {
      const Mesh& mesh = scene.meshes[*node.mesh];
      summary.triangles += mesh.numTriangles;
      for (const glm::dvec3& vertex : mesh.vertices()) {
        summary.bounds.add(glm::dvec3(node.geometryToWorld * glm::dvec4(vertex, 1.0)));
      }
    }
  }
  return summary;
}

// Assimp's matrix is indexed [row][column] and glm's [column][row], so each element is copied with
// the indices swapped.
glm::dmat4 toGlm(const aiMatrix4x4& m) {
  glm::dmat4 result;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      result[column][row] = m[row][column];
    }
  }
  return result;
}

// The fallback survives when the scene has no metadata or Get finds no value under the key.
int metadataInt(const aiScene* scene, const char* key, int fallback) {
  int value = fallback;
  if (scene->mMetaData) {
    scene->mMetaData->Get(key, value);
  }
  return value;
}

// The conversion our reader applies, rebuilt from the settings Assimp reports.
glm::dmat4 assimpAxisConversion(const aiScene* scene) {
  // Builds a unit vector on the axis the setting names, clamped into 0 to 2, and negated when the
  // sign setting is negative.
  auto axis = [&](const char* name, const char* signName, int fallback) {
    glm::dvec3 v(0.0);
    v[std::clamp(metadataInt(scene, name, fallback), 0, 2)] =
        metadataInt(scene, signName, 1) < 0 ? -1.0 : 1.0;
    return v;
  };
  const glm::dvec3 right = axis("CoordAxis", "CoordAxisSign", 0);
  const glm::dvec3 up = axis("UpAxis", "UpAxisSign", 1);
  const glm::dvec3 front = axis("FrontAxis", "FrontAxisSign", 2);
  glm::dmat4 conversion(1.0);
  // Right, up and front become rows 0, 1 and 2, so output x, y and z are the point's components
  // along them. With the defaults X, Y, Z this is the identity; with UpAxis 2 and sign 1, up is
  // (0, 0, 1) and output y takes the input z.
  for (int j = 0; j < 3; ++j) {
    conversion[j][0] = right[j];
    conversion[j][1] = up[j];
    conversion[j][2] = front[j];
  }
  return conversion;
}

// Assimp adds nodes whose names contain this marker; they are not edges, but their transforms
// still count.
bool isAssimpHelper(const aiNode* node) {
  return std::string(node->mName.C_Str()).find("_$AssimpFbx$_") != std::string::npos;
}

// Cuts the marker and everything after it from the name.
std::string realName(const aiNode* node) {
  std::string name = node->mName.C_Str();
  const std::size_t helper = name.find("_$AssimpFbx$_");
  return helper == std::string::npos ? name : name.substr(0, helper);
}

// Recursively adds this node's edge, its meshes' triangles, and its vertices moved by its world
// matrix and then by the axis conversion.
void summariseAssimp(const aiScene* scene, const aiNode* node, const std::string& parentName,
                     const glm::dmat4& parentWorld, const glm::dmat4& conversion,
                     Summary& summary) {
  // The world matrix accumulates through helper nodes too, so their transforms are not lost.
  const glm::dmat4 world = parentWorld * toGlm(node->mTransformation);
  // A helper passes its parent's name on, so its children attach to the nearest real ancestor.
  std::string name = parentName;
  if (!isAssimpHelper(node)) {
    name = realName(node);
    summary.edges.emplace(parentName, name);
  }
  for (unsigned m = 0; m < node->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      // Only faces with three indices count; with Triangulate and SortByPType, points and lines
      // remain faces of other sizes.
      summary.triangles += mesh->mFaces[f].mNumIndices == 3 ? 1 : 0;
    }
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D& p = mesh->mVertices[v];
      summary.bounds.add(glm::dvec3(conversion * world * glm::dvec4(p.x, p.y, p.z, 1.0)));
    }
  }
  for (unsigned c = 0; c < node->mNumChildren; ++c) {
    summariseAssimp(scene, node->mChildren[c], name, world, conversion, summary);
  }
}

class RealFbxFile : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(RealFbxFile, LoadsOrFailsClearlyAndAgreesWithAssimp) {
  const std::filesystem::path& path = GetParam();
  std::optional<Scene> scene;
  try {
    // A file our loader refuses must throw LoadError with a non-empty description.
    scene = loadFile(path);
  } catch (const detail::LoadError& error) {
    EXPECT_FALSE(error.description().empty());
    Assimp::Importer importer;
    // A file we refuse must not be one Assimp reads.
    EXPECT_EQ(importer.ReadFile(path.string(), 0), nullptr) << error.description();
    return;
  }
  Assimp::Importer importer;
  const aiScene* reference =
      importer.ReadFile(path.string(), aiProcess_Triangulate | aiProcess_SortByPType);
  ASSERT_NE(reference, nullptr) << importer.GetErrorString();

  const Summary ours = summarise(*scene);
  Summary theirs;
  const glm::dmat4 conversion = assimpAxisConversion(reference);
  // Assimp's root node is not itself an edge; its transform starts every child's world matrix.
  for (unsigned c = 0; c < reference->mRootNode->mNumChildren; ++c) {
    summariseAssimp(reference, reference->mRootNode->mChildren[c], "<root>",
                    toGlm(reference->mRootNode->mTransformation), conversion, theirs);
  }
  EXPECT_EQ(ours.edges, theirs.edges);
  EXPECT_EQ(ours.triangles, theirs.triangles);
  ASSERT_EQ(ours.bounds.empty(), theirs.bounds.empty());
  if (!ours.bounds.empty()) {
    const double size = glm::length(theirs.bounds.max - theirs.bounds.min);
    // The tolerance is 0.1% of the diagonal of Assimp's bounds and at least 0.001: a diagonal of
    // 500 allows 0.5 per axis.
    const double tolerance = 1e-3 * std::max(size, 1.0);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(ours.bounds.min[axis], theirs.bounds.min[axis], tolerance) << axis;
      EXPECT_NEAR(ours.bounds.max[axis], theirs.bounds.max[axis], tolerance) << axis;
    }
  }
}

TEST_P(RealFbxFile, BuildsASceneOrFailsWithACodedError) {
  const std::filesystem::path& path = GetParam();
  try {
    const FbxSceneBuildResult result = FbxSceneBuilder::loadScene(path, {});
    EXPECT_FALSE(result.scene()->rootNode()->children().empty());
    // Every listed animation's id must resolve to a stack in the player.
    for (const FbxAnimationDictionary& animation : result.animations()) {
      EXPECT_TRUE(
          result.animationPlayer()->animationStackForId(std::get<std::string>(animation.at("id"))));
    }
  } catch (const FbxSceneBuilderError& error) {
    // Only codes 1 (unreadable) and 2 (no geometry) are accepted.
    EXPECT_TRUE(error.code() == 1 || error.code() == 2) << error.description();
    EXPECT_FALSE(error.description().empty());
  }
}

// Skinned files build flattened, in world space at the skinned positions; the longest side of
// the drawn geometry's bounds matches what ufbx reports for the same files.
TEST(RealSkinnedFbxFile, DrawsSkinnedPositionsInWorldSpace) {
  // The expected longest side of each file's bounds, checked within 1%.
  struct Case {
    const char* file;
    double longestSide;
  };
  for (const Case& c : {Case{"animation_with_skeleton.fbx", 7121.0}, Case{"huesitos.fbx", 540.0}}) {
    const std::filesystem::path path = kModels / c.file;
    if (!std::filesystem::exists(path)) {
      // GTEST_SKIP returns from the test, so a missing file also skips the remaining files.
      GTEST_SKIP() << "assimp-testmodels are not installed";
    }
    const FbxSceneBuildResult result = FbxSceneBuilder::loadScene(path, {});
    Bounds bounds;
    for (const std::shared_ptr<sg::Node>& node : result.scene()->rootNode()->children()) {
      ASSERT_NE(node->geometry(), nullptr);
      // The first source is read as positions.
      const sg::GeometrySource& positions = *node->geometry()->sources().front();
      for (std::size_t i = 0; i < positions.vectorCount(); ++i) {
        const std::span<const float> p = positions.vector(i);
        bounds.add({p[0], p[1], p[2]});
      }
    }
    const glm::dvec3 size = bounds.max - bounds.min;
    EXPECT_NEAR(std::max({size.x, size.y, size.z}), c.longestSide, 0.01 * c.longestSide)
        << c.file << ": " << size.x << " x " << size.y << " x " << size.z;
  }
}

// Test names join the parent folder and the file stem, with every non-alphanumeric character
// turned into an underscore, since GoogleTest names allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AssimpTestModels, RealFbxFile, testing::ValuesIn(modelFiles()),
                         [](const testing::TestParamInfo<std::filesystem::path>& info) {
                           std::string name = info.param.parent_path().filename().string() + "_" +
                                              info.param.stem().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               c = '_';
                             }
                           }
                           return name;
                         });

}  // namespace
}  // namespace orvanel::import::fbx
