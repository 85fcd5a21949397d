// OBJ and DAE files through the built executable, as a user meets them: hostile material
// libraries never reach Assimp, materials still come from the libraries, line and point vertices
// beside faces are lit, a file with nothing to draw is refused as such, and otherwise Assimp's
// reason for refusing a file reaches the user.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/executable_run.h"
#include "support/obj_box_writer.h"
#include "support/rendered_image_inspection.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::assimp {
namespace {

namespace stdfs = std::filesystem;

constexpr std::array<int, 4> kMagenta = {255, 0, 255, 255};

class AssimpExecutableTest : public ::testing::Test {
 protected:
  // Renders `model` over magenta; checks that nothing but the picture is left behind.
  testing::ExecutableRun render(const stdfs::path& model) {
    const stdfs::path tmp = dir_.makeFolder("tmp");
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", tmp.string()}};
    options.timeout = std::chrono::seconds(120);
    testing::ExecutableRun run =
        testing::runExecutable(ORVANEL_EXECUTABLE,
                               {model.string(), "--output", output().string(), "--width", "64",
                                "--height", "64", "--background", "#FF00FF"},
                               options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.standardError.find("Sanitizer"), std::string::npos) << run.standardError;
    // The shared import folder may stay, empty.
    for (const auto& entry : stdfs::directory_iterator(tmp)) {
      EXPECT_EQ(entry.path().filename(), "Orvanel3DRender");
      EXPECT_TRUE(stdfs::is_empty(entry.path())) << "an import folder was left behind";
    }
    return run;
  }

  stdfs::path output() const { return dir_.path() / "render.png"; }

  testing::TemporaryTestDirectory dir_;
};

TEST_F(AssimpExecutableTest, HostileMaterialLibrariesDrawTheGeometry) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string library;
  };
  const Case cases[] = {
      {"a texture map before any material", "map_Kd a.png"},
      {"a NUL byte", "newmtl box\nKd 1 0\0 0\nmap_Kd\0 a.png\n"s},
      {"UTF-16 text",
       "\xFF\xFEn\0e\0w\0m\0t\0l\0 \0b\0o\0x\0\n\0K\0d\0 \0"
       "1\0 \0"
       "0\0 \0"
       "0\0\n\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.writeFile("m/box.mtl", c.library);
    const stdfs::path model = dir_.writeFile(
        "m/box.obj", testing::objBoxes({{"box", {-1, -1, -1}, {1, 1, 1}, "box"}}, "box.mtl"));
    const testing::ExecutableRun run = render(model);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_GT(testing::countPixels(testing::readPng(output()),
                                   [](const std::array<int, 4>& p) { return p != kMagenta; }),
              500);
  }
}

TEST_F(AssimpExecutableTest, LibraryColoursReachThePicture) {
  dir_.writeFile("m/red.mtl", "newmtl red\nKd 1 0 0\n");
  const stdfs::path model = dir_.writeFile(
      "m/box.obj", testing::objBoxes({{"box", {-1, -1, -1}, {1, 1, 1}, "red"}}, "red.mtl"));
  const testing::ExecutableRun run = render(model);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::array<int, 4> centre = testing::pixelAt(testing::readPng(output()), 32, 32);
  EXPECT_GT(centre[0], 2 * centre[1]);
  EXPECT_GT(centre[0], 2 * centre[2]);
}

TEST_F(AssimpExecutableTest, LineAndPointVerticesBesideFacesAreLit) {
  // One group of a triangle, a line and a point without normals: the line and point vertices
  // get none of their own, and were drawn black.
  const stdfs::path model = dir_.writeFile(
      "mixed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\nf 1 2 3\nl 4 5\np 4\n");
  const testing::ExecutableRun run = render(model);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const image::RgbaImage picture = testing::readPng(output());
  EXPECT_EQ(
      testing::countPixels(
          picture, [](const std::array<int, 4>& p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }),
      0);
  EXPECT_GT(
      testing::countPixels(picture, [](const std::array<int, 4>& p) { return p != kMagenta; }),
      100);
}

TEST_F(AssimpExecutableTest, FailuresKeepAssimpsReasonUnlessNothingIsDrawable) {
  struct Case {
    const char* file;
    std::string contents;
    std::string message;
  };
  const Case cases[] = {
      {"broken.dae", "<?xml version=\"1.0\"?><COLLADA><bad",
       "The model file broken.dae could not be read: Unable to read file, malformed XML."},
      // A camera alone: Assimp used to draw its node tree as made-up bone geometry.
      {"camera.dae",
       "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/"
       "COLLADASchema\" version=\"1.4.1\"><library_cameras><camera id=\"c\"><optics>"
       "<technique_common><perspective><yfov>40</yfov><znear>0.1</znear><zfar>100</zfar>"
       "</perspective></technique_common></optics></camera></library_cameras>"
       "<library_visual_scenes><visual_scene id=\"s\"><node id=\"a\" name=\"a\"><node "
       "id=\"b\" name=\"b\"><instance_camera url=\"#c\"/></node></node></visual_scene>"
       "</library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n",
       "camera.dae wurde gelesen, enth\xC3\xA4lt aber keine darstellbare 3D-Geometrie."},
      // A group without vertices or faces: Assimp finds no mesh.
      {"none.obj", "g nothing\n# no vertices and no faces here\n",
       "none.obj wurde gelesen, enth\xC3\xA4lt aber keine darstellbare 3D-Geometrie."},
      // Vertices without faces are drawn as a point cloud, but colours outside 0 ... 1 are left
      // to Assimp, which refuses a mesh without faces.
      {"points.obj", "v 0 0 0 255 0 0\nv 1 0 0 255 0 0\n",
       "The model file points.obj could not be read: Validation failed: Mesh  contains no "
       "faces."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const testing::ExecutableRun run = render(dir_.writeFile(c.file, c.contents));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError.rfind("orvanel-render: " + c.message + "\n", 0), 0u)
        << run.standardError;
    EXPECT_FALSE(stdfs::exists(output()));
  }
}

}  // namespace
}  // namespace orvanel::import::assimp
