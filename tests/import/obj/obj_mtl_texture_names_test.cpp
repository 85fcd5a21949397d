// Runs the built executable on an OBJ whose material library names its texture with a
// percent-encoded "~" or ":": the decoded name is an ordinary file beside the model.

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "platform/image/png_codec.h"
#include "support/executable_run.h"
#include "support/rendered_image_inspection.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::obj {
namespace {

namespace stdfs = std::filesystem;

// A square facing +z with texture coordinates and normals, drawn with material "tex" of m.mtl.
constexpr const char* kSquare =
    "mtllib m.mtl\n"
    "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n"
    "usemtl tex\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

TEST(ObjMtlTextureNamesTest, EncodedTildeAndColonNameTexturesBesideTheModel) {
  image::RgbaImage red(2, 2);
  for (std::size_t i = 0; i < red.pixels.size(); i += 4) {
    red.pixels[i] = 255;
    red.pixels[i + 3] = 255;
  }
  const std::vector<std::uint8_t> png = image::encodePng(red);
  const std::pair<const char*, const char*> cases[] = {{"%7Etex.png", "~tex.png"},
                                                       {"a%3Atex.png", "a:tex.png"}};
  for (const auto& [written, file] : cases) {
    SCOPED_TRACE(written);
    testing::TemporaryTestDirectory dir;
    dir.makeFolder("tmp");
    const stdfs::path model = dir.writeFile("square.obj", kSquare);
    dir.writeFile("m.mtl", std::string("newmtl tex\nKd 1 1 1\nmap_Kd ") + written + "\n");
    dir.writeFile(file, std::string(png.begin(), png.end()));
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", (dir.path() / "tmp").string()}};
    options.timeout = std::chrono::seconds(120);
    const stdfs::path output = dir.path() / "out.png";
    const testing::ExecutableRun run = testing::runExecutable(
        ORVANEL_EXECUTABLE,
        {model.string(), "--output", output.string(), "--width", "64", "--height", "64"}, options);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    const std::array<int, 4> centre = testing::pixelAt(testing::readPng(output), 32, 32);
    EXPECT_EQ(centre[3], 255);
    EXPECT_GT(centre[0], 100);
    EXPECT_LT(centre[1] * 3, centre[0]);
    EXPECT_LT(centre[2] * 3, centre[0]);
  }
}

}  // namespace
}  // namespace orvanel::import::obj
