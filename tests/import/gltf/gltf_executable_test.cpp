// Runs the built executable on glTF and GLB files as a user would: material factors in the
// picture, hostile containers, glTF 1.0 and resource bombs.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/image/png_codec.h"
#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
#include "support/rendered_image_inspection.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::gltf {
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

// Squares of side 1 facing +z, centred at (x, y): each with its material and, when given, white
// vertex colours of one alpha.
struct Square {
  double x = 0;
  double y = 0;
  int material = -1;
  std::optional<float> vertexAlpha;
};
GltfDocumentBuilder squares(const std::vector<Square>& placed) {
  GltfDocumentBuilder builder;
  const int positions =
      builder.addFloats({-0.5, -0.5, 0, 0.5, -0.5, 0, 0.5, 0.5, 0, -0.5, 0.5, 0}, "VEC3");
  const int normals = builder.addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  const int texcoords = builder.addFloats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2");
  const int indices = builder.addIndices({0, 1, 2, 0, 2, 3});
  std::vector<int> nodes;
  for (const Square& square : placed) {
    nlohmann::json attributes = {{"NORMAL", normals}, {"TEXCOORD_0", texcoords}};
    if (square.vertexAlpha) {
      const float a = *square.vertexAlpha;
      attributes["COLOR_0"] =
          builder.addFloats({1, 1, 1, a, 1, 1, 1, a, 1, 1, 1, a, 1, 1, 1, a}, "VEC4");
    }
    nodes.push_back(builder.addNode(
        {{"mesh", builder.addMesh(positions, indices, 4, square.material, attributes)},
         {"translation", {square.x, square.y, 0.0}}}));
  }
  builder.setScene(nodes);
  return builder;
}

// The camera options under which a point (x, y) of the z = 0 plane lies at pixel
// (kSide / 2 + x * kPixelsPerUnit, kSide / 2 - y * kPixelsPerUnit): 10 units away, a field of
// view of 2 * atan(0.4), 8 units across at z = 0.
constexpr int kSide = 96;
constexpr double kPixelsPerUnit = kSide / 8.0;
const std::vector<std::string> kFacingCamera = {
    "--camera-position", "0,0,10", "--camera-target", "0,0,0", "--fov", "43.6028189727"};
std::array<int, 4> pixelOfPoint(const image::RgbaImage& picture, double x, double y) {
  return testing::pixelAt(picture, static_cast<int>(kSide / 2 + x * kPixelsPerUnit),
                          static_cast<int>(kSide / 2 - y * kPixelsPerUnit));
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

  ExecutableRun run(const std::string& name, const std::string& bytes,
                    const std::vector<std::string>& options = {}, int side = 64) {
    const stdfs::path model = dir_.writeFile(name, bytes);
    testing::ExecutableRunOptions runOptions;
    runOptions.environment = {{"TMPDIR", (dir_.path() / "tmp").string()}};
    runOptions.timeout = std::chrono::seconds(120);
    std::vector<std::string> arguments = {
        model.string(),       "--output", output().string(),   "--width",
        std::to_string(side), "--height", std::to_string(side)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ExecutableRun result = testing::runExecutable(ORVANEL_EXECUTABLE, arguments, runOptions);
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
    expectFailure(name, bytes, std::string(name) + " could not be loaded as glTF.");
  }
  // Bytes past the container's length are not part of the model.
  const ExecutableRun padded = run("padded.glb", glb + "trailing bytes");
  EXPECT_EQ(padded.exitStatus, 0) << padded.standardError;
}

// The sentence names the file alone: neither the parser's, the container's nor the manifest
// check's reason is printed.
TEST_F(GltfExecutableTest, LoadFailuresPrintTheSentenceWithoutTheReadersReason) {
  GltfDocumentBuilder stringExtensions = texturedSquare();
  stringExtensions.manifest()["extensionsUsed"] = "KHR_texture_basisu";
  const std::pair<const char*, std::string> cases[] = {
      {"notjson.gltf", "{\"asset\": nope}"},
      {"extensions.gltf", stringExtensions.gltfWithDataUri()},
      {"extensions.glb", stringExtensions.glb()},
      {"header.glb", texturedSquare().glb().substr(0, 16)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const ExecutableRun result = run(name, bytes);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError.find("orvanel-render: " + std::string(name) +
                                        " could not be loaded as glTF.\n\nusage: "),
              0u)
        << result.standardError;
    EXPECT_FALSE(stdfs::exists(output()));
  }
}

// "~" and an encoded ":" name ordinary files beside the model: they are staged and read.
TEST_F(GltfExecutableTest, BuffersNamedWithATildeOrAnEncodedColonAreDrawn) {
  const GltfDocumentBuilder builder = texturedSquare();
  dir_.writeFile("~tri.bin", builder.binary());
  dir_.writeFile("a:tri.bin", builder.binary());
  for (const char* uri : {"~tri.bin", "%7Etri.bin", "a%3Atri.bin"}) {
    SCOPED_TRACE(uri);
    const ExecutableRun result = run("named.gltf", builder.gltfWithBufferUri(uri));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(testing::pixelAt(testing::readPng(output()), 32, 32)[3], 255);
    stdfs::remove(output());
  }
}

TEST_F(GltfExecutableTest, OptionalExtensionsThatAreNotDrawnAreWarnedAbout) {
  GltfDocumentBuilder builder = texturedSquare();
  builder.manifest()["extensionsUsed"] = {"KHR_materials_transmission", "KHR_texture_transform",
                                          "KHR_materials_volume"};
  builder.manifest()["materials"] = nlohmann::json::array(
      {{{"extensions", {{"KHR_materials_transmission", {{"transmissionFactor", 1.0}}}}}}});
  const ExecutableRun result = run("glass.glb", builder.glb());
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError,
            "orvanel-render: warning [gltf.extension-ignored]: Optional glTF extension "
            "'KHR_materials_transmission' is not rendered.\n"
            "orvanel-render: warning [gltf.extension-ignored]: Optional glTF extension "
            "'KHR_materials_volume' is not rendered.\n");
}

// OPAQUE ignores the alpha of the vertex colours, the base colour factor and its texture; MASK
// keeps the vertices' alpha and cuts out what is below the cutoff; BLEND blends with it.
TEST_F(GltfExecutableTest, AlphaModesTakeOrIgnoreTheVerticesAlpha) {
  struct Case {
    const char* mode;
    float vertexAlpha;
    int expectedAlpha;  // at the square's centre, over a transparent background
  };
  const Case cases[] = {
      {"OPAQUE", 0.6f, 255}, {"OPAQUE", 0.25f, 255}, {"MASK", 0.6f, 255},
      {"MASK", 0.25f, 0},    {"BLEND", 0.6f, 153},   {"BLEND", 0.25f, 64},
  };
  std::vector<Square> placed;
  nlohmann::json materials = nlohmann::json::array();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    materials.push_back({{"alphaMode", cases[i].mode},
                         {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 0.3, 0.3, 1.0}}}}});
    placed.push_back({-1.5 + 1.5 * static_cast<double>(i / 2), i % 2 == 0 ? 1.5 : 0.0,
                      static_cast<int>(i), cases[i].vertexAlpha});
  }
  // OPAQUE under a base colour factor and a texture whose alphas are below one as well.
  placed.push_back({0.0, -1.5, static_cast<int>(materials.size()), 0.25f});
  GltfDocumentBuilder builder = squares(placed);
  const int halfTransparent = builder.addEmbeddedImage(pngOf({255, 255, 255, 128}), "image/png");
  materials.push_back({{"pbrMetallicRoughness",
                        {{"baseColorFactor", {1.0, 1.0, 1.0, 0.25}},
                         {"baseColorTexture", {{"index", halfTransparent}}}}}});
  builder.manifest()["materials"] = materials;

  const ExecutableRun result = run("alpha.glb", builder.glb(), kFacingCamera, kSide);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const image::RgbaImage picture = testing::readPng(output());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(i < std::size(cases)
                     ? std::string(cases[i].mode) + " " + std::to_string(cases[i].vertexAlpha)
                     : "OPAQUE textured");
    const int expected = i < std::size(cases) ? cases[i].expectedAlpha : 255;
    EXPECT_NEAR(pixelOfPoint(picture, placed[i].x, placed[i].y)[3], expected, 3);
  }
}

// A black surface glowing with a white emissive texture: under the default emissive factor
// (black) it stays dark, under a red factor it glows red.
TEST_F(GltfExecutableTest, EmissiveTexturesGlowByTheirFactor) {
  GltfDocumentBuilder builder =
      squares({{-1.0, 0.0, 0, std::nullopt}, {1.0, 0.0, 1, std::nullopt}});
  const int white = builder.addEmbeddedImage(pngOf({255, 255, 255, 255}), "image/png");
  const nlohmann::json black = {
      {"baseColorFactor", {0.0, 0.0, 0.0, 1.0}}, {"metallicFactor", 0.0}, {"roughnessFactor", 1.0}};
  builder.manifest()["materials"] = nlohmann::json::array(
      {{{"pbrMetallicRoughness", black}, {"emissiveTexture", {{"index", white}}}},
       {{"pbrMetallicRoughness", black},
        {"emissiveTexture", {{"index", white}}},
        {"emissiveFactor", {1.0, 0.0, 0.0}}}});
  const ExecutableRun result = run("glow.glb", builder.glb(), kFacingCamera, kSide);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const image::RgbaImage picture = testing::readPng(output());
  const std::array<int, 4> unlit = pixelOfPoint(picture, -1.0, 0.0);
  const std::array<int, 4> red = pixelOfPoint(picture, 1.0, 0.0);
  EXPECT_EQ(unlit[3], 255);
  EXPECT_LT(std::max({unlit[0], unlit[1], unlit[2]}), 40);
  EXPECT_EQ(red[3], 255);
  EXPECT_GT(red[0], 230);
  EXPECT_LT(std::max(red[1], red[2]), 40);
}

// Standard error shows every load diagnostic on its own line: nine images that are not beside
// the model give nine warnings, however many of one kind there are.
TEST_F(GltfExecutableTest, EveryMissingImageIsWarnedAboutOnItsOwnLine) {
  GltfDocumentBuilder builder = texturedSquare();
  nlohmann::json images = nlohmann::json::array();
  nlohmann::json textures = nlohmann::json::array();
  nlohmann::json materials = nlohmann::json::array();
  std::string expected;
  for (int i = 1; i <= 9; ++i) {
    const std::string name = "missing-" + std::to_string(i) + ".png";
    images.push_back({{"uri", name}});
    textures.push_back({{"source", i - 1}});
    materials.push_back({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", i - 1}}}}}});
    expected +=
        "orvanel-render: warning [resource.missing]: glTF resource '" + name + "' was not found.\n";
  }
  builder.manifest()["images"] = images;
  builder.manifest()["textures"] = textures;
  builder.manifest()["materials"] = materials;
  const ExecutableRun result = run("nine.gltf", builder.gltfWithDataUri());
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, expected);
}

// A static picture shows each mesh at its default morph weights: a square moved by its target at
// its mesh's weight 1 is drawn where the target puts it; a node whose own weight 0 overrides the
// mesh's leaves its square where it is.
TEST_F(GltfExecutableTest, MeshesAreDrawnAtTheirDefaultMorphWeights) {
  GltfDocumentBuilder builder =
      squares({{-1.5, 0.0, -1, std::nullopt}, {-1.5, 1.5, -1, std::nullopt}});
  const int moveRight = builder.addFloats({3, 0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0}, "VEC3");
  auto& manifest = builder.manifest();
  for (auto& mesh : manifest["meshes"]) {
    mesh["primitives"][0]["targets"] = {{{"POSITION", moveRight}}};
    mesh["weights"] = {1.0};
  }
  manifest["nodes"][1]["weights"] = {0.0};
  const ExecutableRun result = run("morphed.glb", builder.glb(), kFacingCamera, kSide);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const image::RgbaImage picture = testing::readPng(output());
  EXPECT_EQ(pixelOfPoint(picture, 1.5, 0.0)[3], 255);  // moved by the mesh's weight
  EXPECT_EQ(pixelOfPoint(picture, -1.5, 0.0)[3], 0);
  EXPECT_EQ(pixelOfPoint(picture, -1.5, 1.5)[3], 255);  // kept by the node's weight
  EXPECT_EQ(pixelOfPoint(picture, 1.5, 1.5)[3], 0);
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
}  // namespace orvanel::import::gltf
