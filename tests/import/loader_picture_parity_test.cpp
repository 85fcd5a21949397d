// Loader roads changed for speed: STL and PLY files are read by readers of our own instead of
// Assimp, OBJ files are joined bit for bit instead of by Assimp's JoinIdenticalVertices step, and
// OBJ files of the common kind are read by a reader of our own. Every such file of Debian's
// assimp-testmodels package must look exactly as it did before, byte for byte, from two points of
// view under the same lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <span>
#include <string>

#include "import/assimp/assimp_scene_loader.h"
#include "import/common/mesh_node_assembly.h"
#include "import/obj/obj_scene_loader.h"
#include "import/ply/ply_scene_loader.h"
#include "import/stl/stl_scene_loader.h"
#include "platform/error/error.h"
#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/geometry.h"
#include "platform/scene/light.h"

namespace orvanel::import {
namespace {

namespace fs = std::filesystem;

const fs::path kModels("/usr/share/assimp/models");
constexpr int kSide = 128;

// Files whose pictures may change on purpose: facets with a zero normal in the file are now
// shaded with the facet's own normal (Assimp handed the zero vector on, which shades as
// undefined). The readers' own tests show the normals.
constexpr std::string_view kZeroFacetNormalFiles[] = {"STL/Spider_ascii.stl",
                                                      "STL/Spider_binary.stl", "STL/Wuson.stl"};

std::string extensionOf(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  return extension;
}

std::vector<fs::path> filesWithExtensions(std::initializer_list<std::string_view> extensions) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(kModels, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && std::find(extensions.begin(), extensions.end(),
                                           extensionOf(it->path())) != extensions.end()) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::shared_ptr<sg::Scene> loadThroughAssimp(const fs::path& file, bool exactJoin) {
  orvanel::import::assimp::AssimpLoadOptions options;
  options.joinBitIdenticalVerticesOnly = exactJoin;
  return import::assimp::loadAssimpScene(file, options).scene;
}

// The STL and PLY roads before: Assimp, STL files with the bit-exact join.
std::shared_ptr<sg::Scene> stlOrPlyThroughAssimp(const fs::path& file) {
  return loadThroughAssimp(file, extensionOf(file) == ".stl");
}

// Our STL reader leaves out the normals of facets lit by their faces' own, which the renderer
// works out as it draws (to within a step of a channel: the renderer's tests compare the two).
// Stored back, at each facet's corners, they must give Assimp's pictures byte for byte.
void storeFaceNormals(sg::Node& root) {
  root.enumerateHierarchy([](sg::Node& node, bool&) {
    const auto& geometry = node.geometry();
    if (!geometry || geometry->firstSource(sg::GeometrySemantic::normal)) {
      return;
    }
    const auto positions = geometry->firstSource(sg::GeometrySemantic::vertex)->data();
    std::vector<float> normals(positions.size());
    for (std::size_t facet = 0; facet + 9 <= positions.size(); facet += 9) {
      float n[3];
      import::detail::triangleNormal(&positions[facet], &positions[facet + 3],
                                     &positions[facet + 6], n);
      for (std::size_t corner = 0; corner < 9; corner += 3) {
        std::copy(n, n + 3, normals.begin() + facet + corner);
      }
    }
    std::vector<std::shared_ptr<sg::GeometrySource>> sources = geometry->sources();
    sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, normals));
    auto stored = sg::Geometry::make(std::move(sources), geometry->elements());
    stored->name = geometry->name;
    stored->setMaterials(geometry->materials());
    node.setGeometry(stored);
  });
}

std::shared_ptr<sg::Scene> stlOrPlyThroughOwnReader(const fs::path& file) {
  if (extensionOf(file) != ".stl") {
    return import::ply::loadPlyScene(file, {}).scene;
  }
  auto scene = import::stl::loadStlScene(file, {}).scene;
  storeFaceNormals(*scene->rootNode());
  return scene;
}

// The box of every position in the scene (the readers' nodes carry no transforms).
std::pair<glm::dvec3, glm::dvec3> boundsOf(sg::Node& root) {
  glm::dvec3 low(std::numeric_limits<double>::max());
  glm::dvec3 high(std::numeric_limits<double>::lowest());
  root.enumerateHierarchy([&](sg::Node& node, bool&) {
    if (node.geometry()) {
      if (auto box = node.geometry()->boundingBox()) {
        low = glm::min(low, box->min);
        high = glm::max(high, box->max);
      }
    }
  });
  return {low, high};
}

// Renders the scene's contents from `direction` (towards the centre of `bounds`) with a key
// light along the view and an ambient fill.
image::RgbaImage renderFrom(gpu::OffscreenRenderer& renderer, const sg::Scene& loaded,
                            std::pair<glm::dvec3, glm::dvec3> bounds, glm::dvec3 direction) {
  const glm::dvec3 centre = (bounds.first + bounds.second) * 0.5;
  const double radius = std::max(glm::length(bounds.second - bounds.first) * 0.5, 1e-6);
  auto scene = sg::Scene::make();
  for (const auto& child : loaded.rootNode()->children()) {
    scene->rootNode()->addChild(child->clone());
  }
  auto camera = sg::Node::make("camera");
  auto lens = sg::Camera::make();
  lens->fieldOfView = 40;
  lens->zNear = radius * 0.01;
  lens->zFar = radius * 10;
  camera->setCamera(lens);
  camera->setPosition(centre + glm::normalize(direction) * radius * 3.0);
  camera->lookAt(centre);
  scene->rootNode()->addChild(camera);
  auto key = sg::Node::make("key");
  key->setLight(sg::Light::make(sg::LightType::directional));
  key->setTransform(camera->transform());
  scene->rootNode()->addChild(key);
  auto fill = sg::Node::make("fill");
  auto ambient = sg::Light::make(sg::LightType::ambient);
  ambient->intensity = 300;
  fill->setLight(ambient);
  scene->rootNode()->addChild(fill);
  return renderer.render(*scene, *camera, kSide, kSide);
}

// Loads every file of the road both ways and compares the pictures. A file the old road could
// not read may now fail too or come out empty, or be one of `nowReadable`.
void expectSamePictures(const std::vector<fs::path>& files,
                        const std::function<std::shared_ptr<sg::Scene>(const fs::path&)>& before,
                        const std::function<std::shared_ptr<sg::Scene>(const fs::path&)>& after,
                        std::span<const std::string_view> mayDiffer,
                        std::span<const std::string_view> nowReadable) {
  if (files.empty()) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  const auto listed = [](std::span<const std::string_view> list, const std::string& relative) {
    return std::find(list.begin(), list.end(), relative) != list.end();
  };
  gpu::OffscreenRenderer renderer;
  int compared = 0;
  for (const fs::path& file : files) {
    const std::string relative = fs::relative(file, kModels).string();
    SCOPED_TRACE(relative);
    std::shared_ptr<sg::Scene> old;
    try {
      old = before(file);
    } catch (const Error&) {
    }
    std::shared_ptr<sg::Scene> now;
    try {
      now = after(file);
    } catch (const Error& error) {
      EXPECT_FALSE(old) << error.description();
      continue;
    }
    const bool nowEmpty = now->rootNode()->children().empty();
    if (!old) {
      EXPECT_TRUE(nowEmpty || listed(nowReadable, relative));
      continue;
    }
    ASSERT_FALSE(nowEmpty);
    // Framed by the new road's box: text numbers now read to the nearest float, where Assimp's
    // own reading could land one unit in the last place away.
    const auto bounds = boundsOf(*now->rootNode());
    for (const glm::dvec3 direction : {glm::dvec3(0, 0, 1), glm::dvec3(1, 0.8, -0.6)}) {
      const image::RgbaImage expected = renderFrom(renderer, *old, bounds, direction);
      const image::RgbaImage actual = renderFrom(renderer, *now, bounds, direction);
      if (!listed(mayDiffer, relative)) {
        EXPECT_EQ(actual.pixels, expected.pixels)
            << "from direction " << direction.x << ", " << direction.y << ", " << direction.z;
      }
    }
    ++compared;
  }
  EXPECT_GE(compared, 5);
}

TEST(LoaderPictureParityTest, StlAndPlyLookAsTheyDidThroughAssimp) {
  // Of a file with an empty solid, the other solids now show (Assimp refused the whole file); a
  // PLY file of vertices without faces is a point cloud (Assimp refused it as empty).
  constexpr std::string_view kNowReadable[] = {"STL/triangle_with_empty_solid.stl",
                                               "PLY/points.ply"};
  expectSamePictures(filesWithExtensions({".stl", ".ply"}), stlOrPlyThroughAssimp,
                     stlOrPlyThroughOwnReader, kZeroFacetNormalFiles, kNowReadable);
}

TEST(LoaderPictureParityTest, ObjLooksTheSameWithTheBitExactJoin) {
  const auto assimpJoin = [](const fs::path& file) { return loadThroughAssimp(file, false); };
  const auto exactJoin = [](const fs::path& file) { return loadThroughAssimp(file, true); };
  expectSamePictures(filesWithExtensions({".obj"}), assimpJoin, exactJoin, {}, {});
}

TEST(LoaderPictureParityTest, ObjLooksTheSameThroughOurOwnReader) {
  // The OBJ road reads no material library through Assimp: our own reader applies them later. A
  // file of vertices without faces is a point cloud (Assimp refused it as a mesh without faces).
  constexpr std::string_view kNowReadable[] = {"OBJ/point_cloud.obj"};
  const auto assimpRoad = [](const fs::path& file) {
    orvanel::import::assimp::AssimpLoadOptions options;
    options.joinBitIdenticalVerticesOnly = true;
    options.readModelFileOnly = true;
    return import::assimp::loadAssimpScene(file, options).scene;
  };
  const auto ownRoad = [&](const fs::path& file) {
    memory::WorkBudget budget = memory::WorkBudget::forModelFile(file);
    std::optional<SceneFileLoad> own = import::obj::tryLoadObjScene(file, budget);
    return own ? own->scene : assimpRoad(file);
  };
  expectSamePictures(filesWithExtensions({".obj"}), assimpRoad, ownRoad, {}, kNowReadable);
}

}  // namespace
}  // namespace orvanel::import
