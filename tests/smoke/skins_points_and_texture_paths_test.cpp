// Models as a new user meets them: skinned meshes drawn where their skin puts them, point clouds
// drawn as visible points in their colours, and an OBJ whose library was written on Windows
// drawn with its textures. Files of Debian's assimp-testmodels where they show it, small files of
// our own otherwise.

#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "import/model_scene_loading.h"
#include "platform/scene/node.h"
#include "support/executable_run.h"
#include "support/rendered_image_inspection.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

const stdfs::path kModels = "/usr/share/assimp/models";
constexpr std::array<int, 4> kBackground = {0x20, 0x30, 0x40, 0xFF};

class SkinsPointsAndTexturePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!stdfs::is_directory(kModels)) {
      GTEST_SKIP() << "assimp-testmodels is not installed";
    }
  }

  // Renders `model` at `side` pixels square over kBackground with `extra` options.
  image::RgbaImage render(const stdfs::path& model, int side,
                          const std::vector<std::string>& extra = {}) {
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", dir_.makeFolder("tmp").string()}};
    options.timeout = std::chrono::seconds(120);
    const stdfs::path output = dir_.path() / "render.png";
    std::vector<std::string> arguments = {
        model.string(), "--output",           output.string(), "--width", std::to_string(side),
        "--height",     std::to_string(side), "--background",  "#203040"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const testing::ExecutableRun run =
        testing::runExecutable(ORVANEL_EXECUTABLE, arguments, options);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    return testing::readPng(output);
  }

  testing::TemporaryTestDirectory dir_;
};

// The box around every vertex of the scene's geometry, in world space.
std::pair<glm::dvec3, glm::dvec3> worldBounds(const sg::Scene& scene) {
  glm::dvec3 low(std::numeric_limits<double>::infinity());
  glm::dvec3 high(-std::numeric_limits<double>::infinity());
  scene.rootNode()->enumerateHierarchy([&](sg::Node& node, bool&) {
    if (!node.geometry()) {
      return;
    }
    const auto positions = node.geometry()->firstSource(sg::GeometrySemantic::vertex);
    for (std::size_t v = 0; v < positions->vectorCount(); ++v) {
      const auto p = positions->vector(v);
      const glm::dvec3 world(node.worldTransform() * glm::dvec4(p[0], p[1], p[2], 1.0));
      low = glm::min(low, world);
      high = glm::max(high, world);
    }
  });
  return {low, high};
}

TEST_F(SkinsPointsAndTexturePathsTest, SimpleSkinIsDrawnAtItsRestPose) {
  // A strip from x = 0 to 1 whose skin moves it half a unit to the left. Seen from straight in
  // front of x = 0.5, it ends at the middle of the picture instead of straddling it.
  const image::RgbaImage picture =
      render(kModels / "glTF2/simple_skin/simple_skin.gltf", 128,
             {"--camera-position", "0.5,1,5", "--camera-target", "0.5,1,0"});
  const auto bounds = testing::boundsOfPixelsUnlike(picture, kBackground);
  ASSERT_TRUE(bounds);
  const int width = bounds->right - bounds->left + 1;
  EXPECT_GT(width, 8);
  EXPECT_NEAR(bounds->left + bounds->right + 1, 128 - width, 3);
}

TEST_F(SkinsPointsAndTexturePathsTest, ColladaSkinPlacesTheCubeWithItsBindShape) {
  // The cube's node would put it at x 0...2; its skin binds it, through the bind-shape matrix
  // (a shift of -1, 1, 1 in the file's Z-up space), to a bone that is at its bind pose.
  const import::ModelSceneLoadResult result = orvanel::import::loadModelScene(
      kModels / "Collada/box_nested_animation.dae", ModelFormat::dae, {});
  const auto [low, high] = worldBounds(*result.scene);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(low[axis], glm::dvec3(-2, 0, -2)[axis], 1e-4) << axis;
    EXPECT_NEAR(high[axis], glm::dvec3(0, 2, 0)[axis], 1e-4) << axis;
  }
}

TEST_F(SkinsPointsAndTexturePathsTest, SpiderObjFindsItsWindowsWrittenTextures) {
  // Its library names every map as ".\name.jpg".
  const import::ModelSceneLoadResult result =
      orvanel::import::loadModelScene(kModels / "OBJ/spider.obj", ModelFormat::obj, {});
  EXPECT_TRUE(result.diagnostics.empty());
  int textured = 0;
  result.scene->rootNode()->enumerateHierarchy([&](sg::Node& node, bool&) {
    if (!node.geometry()) {
      return;
    }
    for (const auto& material : node.geometry()->materials()) {
      const sg::MaterialImage* image = material->diffuse.image();
      textured += image != nullptr && image->image != nullptr ? 1 : 0;
    }
  });
  EXPECT_GE(textured, 5);
}

TEST_F(SkinsPointsAndTexturePathsTest, PointCloudsShowVisiblePointsInTheirColours) {
  // A 10 x 10 grid of red points, far enough apart not to touch, as a PLY file without faces,
  // as an OBJ file of point statements and as one of vertices only.
  std::string ply =
      "ply\nformat ascii 1.0\nelement vertex 100\nproperty float x\nproperty float y\n"
      "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
      "end_header\n";
  std::string obj;
  std::string points = "p";
  for (int i = 0; i < 100; ++i) {
    const std::string position = std::to_string(i % 10) + " " + std::to_string(i / 10) + " 0";
    ply += position + " 255 0 0\n";
    obj += "v " + position + " 1 0 0\n";
    points += " " + std::to_string(i + 1);
  }
  const std::string vertices = obj;
  obj += points + "\n";
  for (const auto& [name, text] : {std::pair("cloud.ply", ply), std::pair("cloud.obj", obj),
                                   std::pair("vertices.obj", vertices)}) {
    SCOPED_TRACE(name);
    const image::RgbaImage picture = render(dir_.writeFile(name, text), 256);
    const int red = testing::countPixels(
        picture, [](const std::array<int, 4>& p) { return p[0] > 100 && p[1] < 60 && p[2] < 60; });
    // At least 3 x 3 pixels a point, and points that stay apart.
    EXPECT_GE(red, 100 * 9);
    EXPECT_LE(red, 100 * 25);
  }
}

TEST_F(SkinsPointsAndTexturePathsTest, AnObjOfVerticesWithNormalsShowsEveryPoint) {
  // As scanners and Meshlab write them: a normal before each vertex, no faces. A 4 x 4 grid of
  // points facing the camera, each drawn as a lit dot of its own.
  const image::RgbaImage picture =
      render(stdfs::path(ORVANEL_FIXTURES_DIR) / "obj/meshlab_points.obj", 128);
  const auto lit = [](const std::array<int, 4>& p) { return p[0] > 100 && p[1] > 100; };
  EXPECT_GE(testing::countPixels(picture, lit), 16 * 9);
  EXPECT_LE(testing::countPixels(picture, lit), 16 * 25);
  const auto bounds = testing::boundsOfPixelsUnlike(picture, kBackground);
  ASSERT_TRUE(bounds);
  // The grid spans most of the picture: the points are apart, not one blot.
  EXPECT_GT(bounds->right - bounds->left, 64);
  EXPECT_GT(bounds->bottom - bounds->top, 64);
}

}  // namespace
}  // namespace orvanel
