/*
 * Loads four small models, one per reader road (OBJ with its material library, ASCII USD, ASCII
 * FBX, GLB), and checks what each leaves in the request's image registry. Every writer below puts
 * the same 4 x 4 PNG beside the model, names it several times and under several spellings, and
 * returns the model path. Each test fills a ModelLoadRequest with that path, its format and a work
 * budget sized from the file, runs modelReader(format).read, and then queries request.images and
 * calls decodeAll on it. The first test expects read to register images without decoding them, and
 * decodeAll to decode each registered image exactly once; the second expects a side limit of 2 to
 * keep every image out with a warning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "import/common/model_load_request.h"
#include "import/model_readers.h"
#include "platform/image/png_codec.h"
#include "support/fbx_fixture_writer.h"
#include "support/gltf_document_builder.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import {
namespace {

using testing::TemporaryTestDirectory;

// Builds a 4 x 4 RGBA image whose red channel is `red` and whose alpha is 255, PNG-encodes it, and
// returns the bytes as a std::string so writeFile can store them; its 4-pixel side is what a limit
// of 2 rejects in the second test.
std::string png(std::uint8_t red) {
  image::RgbaImage pixels(4, 4);
  // The step of 4 moves one pixel at a time through the interleaved RGBA bytes; green and blue
  // keep whatever RgbaImage starts them at.
  for (std::size_t i = 0; i < pixels.pixels.size(); i += 4) {
    pixels.pixels[i] = red;
    pixels.pixels[i + 3] = 255;
  }
  const std::vector<std::uint8_t> bytes = image::encodePng(pixels);
  return {bytes.begin(), bytes.end()};
}

// Writes a model into `folder` and answers its path.
using ModelWriter = std::function<std::filesystem::path(const TemporaryTestDirectory& folder)>;

std::filesystem::path objWithFourMaterials(const TemporaryTestDirectory& folder) {
  folder.writeFile("t.png", png(200));
  std::string obj = "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
  std::string mtl;
  // The first and last spellings are identical and the middle two add "./" and ".//", so an
  // expected count of 1 needs both the repeat and the spelling variants to reach one entry.
  const char* spellings[] = {"t.png", "./t.png", ".//t.png", "t.png"};
  for (int i = 0; i < 4; ++i) {
    // Each material is followed by a face on the same three vertices, so all four materials are
    // used, not only declared.
    obj += "usemtl m" + std::to_string(i) + "\nf 1/1 2/2 3/3\n";
    mtl += "newmtl m" + std::to_string(i) + "\nKd 1 1 1\nmap_Kd " + spellings[i] + "\n";
  }
  folder.writeFile("model.mtl", mtl);
  return folder.writeFile("model.obj", obj);
}

std::filesystem::path usdWithThreeSpellings(const TemporaryTestDirectory& folder) {
  folder.writeFile("t.png", png(200));
  std::string stage = "#usda 1.0\n";
  // Mesh Mi is bound to material Mati, whose texture node reads spellings[i]; the expected count
  // of 1 needs all three spellings to reach one entry.
  const char* spellings[] = {"t.png", "./t.png", ".//t.png"};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    // The raw string is split wherever the index n or the spelling must be spliced in; in each
    // material, diffuseColor and roughness both connect to the one texture node T.
    stage += R"(
def Mesh "M)" +
             n + R"(" (
    prepend apiSchemas = ["MaterialBindingAPI"]
)
{
    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    int[] faceVertexCounts = [3]
    int[] faceVertexIndices = [0, 1, 2]
    rel material:binding = </Mat)" +
             n + R"(>
}
def Material "Mat)" +
             n + R"("
{
    token outputs:surface.connect = </Mat)" +
             n + R"(/S.outputs:surface>
    def Shader "S"
    {
        uniform token info:id = "UsdPreviewSurface"
        color3f inputs:diffuseColor.connect = </Mat)" +
             n + R"(/T.outputs:rgb>
        float inputs:roughness.connect = </Mat)" +
             n + R"(/T.outputs:g>
        token outputs:surface
    }
    def Shader "T"
    {
        uniform token info:id = "UsdUVTexture"
        asset inputs:file = @)" +
             spellings[i] + R"(@
    }
}
)";
  }
  return folder.writeFile("model.usda", stage);
}

// Builds an ASCII FBX scene with three triangle models, each with its own material carrying three
// textures (diffuse, normal and emissive), for nine textures in all, and writes it as model.fbx.
std::filesystem::path fbxWithOneFileInEveryTexture(const TemporaryTestDirectory& folder) {
  folder.writeFile("t.png", png(200));
  testing::FbxSceneFixture fixture;
  // Each row is the pair of file names passed to addTexture for one model; the third pairs a
  // Windows absolute path with an empty second name, and the expected count of 1 still allows only
  // one registered image across all nine textures.
  const char* names[][2] = {{"t.png", "t.png"}, {"./t.png", "./t.png"}, {"C:\\art\\t.png", ""}};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    const auto model = fixture.addTriangleModel("Model" + n, "Mesh" + n);
    const auto material = fixture.addMaterial("Mat" + n);
    fixture.connect(material, model);
    for (const char* property : {"DiffuseColor", "NormalMap", "EmissiveColor"}) {
      fixture.connectProperty(fixture.addTexture("Tex" + n + property, names[i][0], names[i][1]),
                              material, property);
    }
  }
  const auto path = folder.path() / "model.fbx";
  fixture.writeAscii(path);
  return path;
}

std::filesystem::path glbWithSharedImages(const TemporaryTestDirectory& folder) {
  folder.writeFile("t.png", png(200));
  testing::GltfDocumentBuilder builder;
  const std::string embedded = png(100);
  builder.addEmbeddedImage({embedded.begin(), embedded.end()}, "image/png");
  auto& manifest = builder.manifest();
  // Image 0 lies in a buffer view; images 1 and 2 name one file.
  manifest["images"].push_back({{"uri", "t.png"}});
  // Images 1 and 2 spell the same file two ways, so they must share one registry entry.
  manifest["images"].push_back({{"uri", "./t.png"}});
  // Textures 0 and 1 both take image 0, textures 2 and 4 take image 1, and texture 3 takes image
  // 2; the file is named by three textures and the embedded image by two.
  manifest["textures"] = nlohmann::json::array(
      {{{"source", 0}}, {{"source", 0}}, {{"source", 1}}, {{"source", 2}}, {{"source", 1}}});
  // Material 0 uses texture 0 twice (base colour and occlusion) plus texture 1; material 1 uses
  // textures 2, 3 and 4.
  manifest["materials"] = nlohmann::json::array(
      {{{"pbrMetallicRoughness",
         {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 1}}}}},
        {"occlusionTexture", {{"index", 0}}}},
       {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 2}}}}},
        {"emissiveTexture", {{"index", 3}}},
        {"normalTexture", {{"index", 4}}}}});
  // One triangle's positions, shared by both meshes below.
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  builder.setScene({builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, 0)}}),
                    builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, 1)}})});
  return folder.writeFile("model.glb", builder.glb());
}

// Every road registers its images with the load's one texture cache: a file is decoded once
// however many materials name it and however its path is spelt, an embedded image once however
// many textures name it.
TEST(TextureDecodeOnceTest, EachImageIsDecodedOnceOnEveryRoad) {
  // `images` is the number of distinct images the road must register: one for the three file-only
  // roads, two for GLB.
  struct Case {
    const char* road;
    ModelFormat format;
    ModelWriter write;
    std::size_t images;
  };
  const Case cases[] = {
      {"OBJ, four materials naming one file", ModelFormat::obj, objWithFourMaterials, 1},
      {"USD, three spellings of one path", ModelFormat::usda, usdWithThreeSpellings, 1},
      {"FBX, nine textures of one file", ModelFormat::fbx, fbxWithOneFileInEveryTexture, 1},
      {"GLB, textures sharing images, images sharing a file", ModelFormat::glb, glbWithSharedImages,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    TemporaryTestDirectory folder;
    ModelLoadRequest request;
    request.modelPath = c.write(folder);
    request.format = c.format;
    // The budget is derived from the model file and is shared by read and decodeAll.
    request.budget =
        std::make_shared<memory::WorkBudget>(memory::WorkBudget::forModelFile(request.modelPath));
    const ModelSceneLoadResult result = modelReader(c.format).read(request);
    // ASSERT stops this case before request.images is dereferenced when no scene came back.
    ASSERT_TRUE(result.scene);
    // Right after read the images are only registered: the count must match while nothing has been
    // decoded yet.
    EXPECT_EQ(request.images->imageCount(), c.images);
    EXPECT_EQ(request.images->decodeCount(), 0u);
    // decodeAll returns the diagnostics of decoding; none are expected, and afterwards the decode
    // count must equal the image count, one decode per image.
    EXPECT_TRUE(request.images->decodeAll(*request.budget, c.format).empty());
    EXPECT_EQ(request.images->decodeCount(), c.images);
  }
}

// Every road holds its images to the request's side limit: a 4 x 4 texture under a limit of 2
// is never registered, and is left out with a warning (the glTF, OBJ and USD roads name the
// limit; FBX says the file could not be decoded); under the default it is registered.
TEST(TextureDecodeOnceTest, EveryRoadHoldsItsImagesToTheRequestsSideLimit) {
  struct Case {
    const char* road;
    ModelFormat format;
    ModelWriter write;
    const char* warning;
  };
  const Case cases[] = {
      {"OBJ and its material library", ModelFormat::obj, objWithFourMaterials,
       "exceeds the maximum side of 2 pixels"},
      {"USD", ModelFormat::usda, usdWithThreeSpellings, "exceeds the maximum side of 2 pixels"},
      {"FBX", ModelFormat::fbx, fbxWithOneFileInEveryTexture, "could not be decoded"},
      {"GLB", ModelFormat::glb, glbWithSharedImages, "exceeds the maximum side of 2 pixels"},
  };
  for (const Case& c : cases) {
    // Each road runs twice: with a limit of 2, below the PNG's 4-pixel side, and with the default
    // maximum, which the image fits under.
    for (const int side : {2, image::kMaximumTextureSide}) {
      SCOPED_TRACE(std::string(c.road) + ", limit " + std::to_string(side));
      TemporaryTestDirectory folder;
      ModelLoadRequest request;
      request.modelPath = c.write(folder);
      request.format = c.format;
      request.maximumTextureSide = side;
      request.budget =
          std::make_shared<memory::WorkBudget>(memory::WorkBudget::forModelFile(request.modelPath));
      ModelSceneLoadResult result = modelReader(c.format).read(request);
      ASSERT_TRUE(result.scene);
      const std::vector<ModelLoadDiagnostic> decoded =
          request.images->decodeAll(*request.budget, c.format);
      // Read and decode diagnostics are searched together, so the check does not depend on which
      // stage reports the warning.
      result.diagnostics.insert(result.diagnostics.end(), decoded.begin(), decoded.end());
      const bool warned = std::any_of(
          result.diagnostics.begin(), result.diagnostics.end(),
          [&](const auto& d) { return d.message.find(c.warning) != std::string::npos; });
      EXPECT_EQ(warned, side == 2);
      // The registry is empty exactly when the limit is 2, so the oversized image is kept out
      // rather than registered and dropped later.
      EXPECT_EQ(request.images->imageCount() == 0, side == 2);
    }
  }
}

}  // namespace
}  // namespace orvanel::import
