// Runs the built executable on glTF and GLB files as a user would: material factors in the
// picture, hostile containers, glTF 1.0 and resource bombs.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/image/png_codec.h"
#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
#include "support/rendered_image_inspection.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using testing::ExecutableRun;
using testing::GltfDocumentBuilder;

// A square facing +z, two triangles with normals and texture coordinates, whose material is 0.
GltfDocumentBuilder texturedSquare() {
  GltfDocumentBuilder builder;
  const int positions = builder.addFloats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3");
  const int normals = builder.addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  const int texcoords = builder.addFloats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2");
  const int indices = builder.addIndices({0, 1, 2, 0, 2, 3});
  builder.setScene({builder.addNode(
      {{"mesh", builder.addMesh(positions, indices, 4, 0,
                                {{"NORMAL", normals}, {"TEXCOORD_0", texcoords}})}})});
  return builder;
}

std::vector<std::uint8_t> pngOf(std::array<std::uint8_t, 4> colour) {
  image::RgbaImage pixels(2, 2);
  for (std::size_t i = 0; i < pixels.pixels.size(); ++i) {
    pixels.pixels[i] = colour[i % 4];
  }
  return image::encodePng(pixels);
}

class GltfExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.makeFolder("tmp"); }

  ExecutableRun run(const std::string& name, const std::string& bytes) {
    const stdfs::path model = dir_.writeFile(name, bytes);
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", (dir_.path() / "tmp").string()}};
    options.timeout = std::chrono::seconds(120);
    ExecutableRun result = testing::runExecutable(
        ORVANEL_EXECUTABLE,
        {model.string(), "--output", output().string(), "--width", "64", "--height", "64"},
        options);
    EXPECT_FALSE(result.timedOut);
    return result;
  }
  stdfs::path output() const { return dir_.path() / "out.png"; }

  // Runs and expects a clean failure (exit 1, no picture) whose message contains `message`.
  void expectFailure(const std::string& name, const std::string& bytes,
                     const std::string& message) {
    SCOPED_TRACE(name);
    const ExecutableRun result = run(name, bytes);
    EXPECT_EQ(result.exitStatus, 1) << result.standardError;
    EXPECT_NE(result.standardError.find(message), std::string::npos) << result.standardError;
    EXPECT_FALSE(stdfs::exists(output()));
  }

  testing::TemporaryTestDirectory dir_;
};

TEST_F(GltfExecutableTest, BaseColourAndMetalFactorsMultiplyTheirTextures) {
  // A white base colour texture times a green factor; a packed texture saying "fully metal"
  // times a metallic factor of 0. Drawn untinted or as metal, the square would be white or
  // grey.
  GltfDocumentBuilder builder = texturedSquare();
  const int white = builder.addEmbeddedImage(pngOf({255, 255, 255, 255}), "image/png");
  const int metal = builder.addEmbeddedImage(pngOf({255, 255, 255, 255}), "image/png");
  builder.manifest()["materials"] =
      nlohmann::json::array({{{"pbrMetallicRoughness",
                               {{"baseColorTexture", {{"index", white}}},
                                {"baseColorFactor", {0.0, 1.0, 0.0, 1.0}},
                                {"metallicRoughnessTexture", {{"index", metal}}},
                                {"metallicFactor", 0.0}}}}});
  const ExecutableRun result = run("green.glb", builder.glb());
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const image::RgbaImage picture = testing::readPng(output());
  const std::array<int, 4> centre = testing::pixelAt(picture, 32, 32);
  EXPECT_EQ(centre[3], 255);
  EXPECT_GT(centre[1], 60);
  EXPECT_LT(centre[0] * 3, centre[1]);
  EXPECT_LT(centre[2] * 3, centre[1]);
}

TEST_F(GltfExecutableTest, GlbChunksReachingPastTheContainerAreRefused) {
  const GltfDocumentBuilder builder = texturedSquare();
  const std::string glb = builder.glb();
  const std::size_t binHeader = glb.size() - builder.binary().size() - 8;
  const auto withBinLength = [&](std::uint32_t length) {
    std::string bytes = glb;
    std::string field;
    testing::appendUint32(field, length);
    bytes.replace(binHeader, 4, field);
    return bytes;
  };
  const auto binLength = static_cast<std::uint32_t>(builder.binary().size());
  // A trailing partial chunk header inside the container.
  std::string trailing = glb + std::string(4, '\0');
  std::string length;
  testing::appendUint32(length, static_cast<std::uint32_t>(trailing.size()));
  trailing.replace(8, 4, length);
  const std::pair<const char*, std::string> cases[] = {
      {"bin4.glb", withBinLength(binLength + 4)},
      {"bin8.glb", withBinLength(binLength + 8)},
      {"binhuge.glb", withBinLength(0xFFFFFFF0u)},
      {"trailing.glb", trailing},
  };
  for (const auto& [name, bytes] : cases) {
    expectFailure(name, bytes,
                  std::string(name) +
                      " could not be loaded as glTF: The GLB container header or chunk table is "
                      "invalid.");
  }
  // Bytes past the container's length are not part of the model.
  const ExecutableRun padded = run("padded.glb", glb + "trailing bytes");
  EXPECT_EQ(padded.exitStatus, 0) << padded.standardError;
}

TEST_F(GltfExecutableTest, AManifestThatIsNotJsonIsNamedWithTheParsersReason) {
  expectFailure("notjson.gltf", "{\"asset\": nope}",
                "orvanel-render: notjson.gltf could not be loaded as glTF: Parse error at line 1, "
                "column 12: ");
}

TEST_F(GltfExecutableTest, GltfOneIsRefusedWithItsVersion) {
  expectFailure("old.gltf", R"({"asset": {"version": "1.0"}, "meshes": {}})",
                "old.gltf is a glTF 1.0 model; glTF 1.0 is not supported.");
}

TEST_F(GltfExecutableTest, ImageBombsAreDroppedAndGeometryBombsFail) {
  // A PNG announcing 16384 x 16384 pixels (a GiB of RGBA) and a progressive JPEG of 2,000 scans:
  // the square is drawn without them, with the texture-unavailable warning.
  std::vector<std::uint8_t> hugePng = pngOf({0, 0, 0, 255});
  std::copy_n("\x00\x00\x40\x00\x00\x00\x40\x00", 8, hugePng.begin() + 16);
  std::vector<std::uint8_t> manyScans = {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00,
                                         0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00};
  for (int i = 0; i < 2000; ++i) {
    manyScans.insert(manyScans.end(),
                     {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x12, 0x34});
  }
  manyScans.insert(manyScans.end(), {0xFF, 0xD9});
  const std::pair<std::vector<std::uint8_t>, const char*> images[] = {{hugePng, "image/png"},
                                                                      {manyScans, "image/jpeg"}};
  for (const auto& [bytes, mimeType] : images) {
    SCOPED_TRACE(mimeType);
    GltfDocumentBuilder builder = texturedSquare();
    const int texture = builder.addEmbeddedImage(bytes, mimeType);
    builder.manifest()["materials"] = nlohmann::json::array(
        {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}}});
    const ExecutableRun result = run("image.glb", builder.glb());
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_NE(result.standardError.find("[gltf.texture-unavailable]"), std::string::npos)
        << result.standardError;
    stdfs::remove(output());
  }

  // Six accessors of 1 GiB of zeros each, without buffer views.
  const GltfDocumentBuilder bomb = testing::unbackedGeometryBomb();
  expectFailure("zeros.gltf", bomb.gltfWithDataUri(),
                "zeros.gltf could not be loaded: its geometry needs more than 256 MiB");
}

}  // namespace
}  // namespace orvanel
