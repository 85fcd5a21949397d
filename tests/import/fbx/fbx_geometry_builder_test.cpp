// Geometry, materials and textures of the FBX scene builder: the material rules, slots,
// texture coordinates, texture lookup and embedded images.
#include "import/fbx/fbx_scene_builder.h"
#include "platform/image/png_codec.h"
#include "platform/scene/geometry_element.h"
#include "platform/scene/geometry_source.h"
#include "support/fbx_fixture_writer.h"
#include "support/temporary_test_directory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>

namespace orvanel::import::fbx {
namespace {

using testing::fbxProperty;
using testing::FbxRecord;
using testing::FbxSceneFixture;
using testing::TemporaryTestDirectory;

// Fixture that gives each test its own temporary folder. The FBX file is written under "model",
// and "assets" is the only extra folder the builder is told to search, so texture tests can place
// images either beside the model or in the asset folder.
class FbxGeometryBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both subfolders must exist before load writes model/model.fbx and before any test writes an
    // image into assets.
    folder_ = directory_.path();
    std::filesystem::create_directories(folder_ / "model");
    std::filesystem::create_directories(folder_ / "assets");
  }

  // Writes the fixture as ASCII FBX and builds it; each call overwrites the same model.fbx, so one
  // test may load several fixtures in turn.
  FbxSceneBuildResult load(const FbxSceneFixture& fixture) {
    fixture.writeAscii(folder_ / "model/model.fbx");
    return FbxSceneBuilder::loadScene(folder_ / "model/model.fbx", {folder_ / "assets"});
  }

  // Takes the first child of the scene root, which in these fixtures is the one model; at(0)
  // throws std::out_of_range if the root has no children.
  static std::shared_ptr<sg::Geometry> firstGeometry(const FbxSceneBuildResult& result) {
    return result.scene()->rootNode()->children().at(0)->geometry();
  }

  TemporaryTestDirectory directory_;
  std::filesystem::path folder_;
};

// Layer elements carry one 64-bit value, here always 0, ahead of their child records.
FbxRecord layer(const std::string& name, std::vector<FbxRecord> children) {
  FbxRecord record{name, {std::int64_t{0}}, std::move(children)};
  return record;
}

// A record holding one string, used for settings such as MappingInformationType and for set names.
FbxRecord text(const std::string& name, const std::string& value) {
  return {name, {value}, {}};
}

// A model whose mesh has three triangles and the given layers.
std::int64_t addThreeTriangles(FbxSceneFixture& fixture, std::vector<FbxRecord> layers = {}) {
  // Four control points at (0,0,0), (1,0,0), (0,1,0) and (1,1,0). A complemented index (~2 is -3)
  // closes a polygon, so the index list reads as the triangles (0,1,2), (1,3,2) and (0,1,3): nine
  // corners over four points. Materials are connected to the returned model id.
  const auto model = fixture.addModel("Model", "Mesh");
  fixture.connect(fixture.addMesh("Mesh", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0},
                                  {0, 1, ~2, 1, 3, ~2, 0, 1, ~3}, std::move(layers)),
                  model);
  return model;
}

// One RGBA colour, opaque red, shared by every corner through "AllSame".
FbxRecord vertexColors() {
  return layer("LayerElementColor", {text("MappingInformationType", "AllSame"),
                                     text("ReferenceInformationType", "Direct"),
                                     FbxRecord{"Colors", {std::vector<double>{1, 0, 0, 1}}, {}}});
}

// One row of the material table: the material's properties, whether the material exists and
// whether the mesh carries vertex colours, then the expected diffuse colour, transparency, blend
// mode and whether the result reports that a fallback material was used.
struct MaterialCase {
  const char* name;
  std::vector<FbxRecord> properties;  // of the one material; "none" when `noMaterial`
  bool noMaterial;
  bool vertexColored;
  sg::Color diffuse;
  double transparency;
  sg::BlendMode blendMode;
  bool fallback;
};

class FbxMaterialRules : public FbxGeometryBuilderTest,
                         public ::testing::WithParamInterface<MaterialCase> {};

TEST_P(FbxMaterialRules, ChooseColourAndOpacity) {
  const MaterialCase& c = GetParam();
  FbxSceneFixture fixture;
  std::vector<FbxRecord> layers;
  if (c.vertexColored) {
    layers.push_back(vertexColors());
  }
  // Vertex colours go into the mesh as a layer; the table expects them to change only the colour
  // chosen when the material has none, white instead of grey.
  const auto model = addThreeTriangles(fixture, std::move(layers));
  // Without this connection the model has no material at all, yet exactly one material is still
  // expected below.
  if (!c.noMaterial) {
    fixture.connect(fixture.addMaterial("Mat", c.properties), model);
  }
  const FbxSceneBuildResult result = load(fixture);
  const auto geometry = firstGeometry(result);
  ASSERT_TRUE(geometry);
  ASSERT_EQ(geometry->materials().size(), 1u);
  const sg::Material& material = *geometry->materials()[0];
  // Every case, with or without a material, expects the physically based model and double-sided
  // faces.
  EXPECT_EQ(material.lightingModel, sg::LightingModel::physicallyBased);
  EXPECT_TRUE(material.isDoubleSided);
  ASSERT_TRUE(material.diffuse.color());
  EXPECT_EQ(*material.diffuse.color(), c.diffuse);
  EXPECT_DOUBLE_EQ(material.transparency, c.transparency);
  EXPECT_EQ(material.blendMode, c.blendMode);
  EXPECT_EQ(result.usedMaterialFallback(), c.fallback);
}

// The grey expected when neither the material nor the mesh gives a colour.
const sg::Color kGrey{0.65, 0.65, 0.65, 1.0};
// The blend mode of a default Material, expected wherever the resulting opacity is 1 and the mode
// should be left alone.
const sg::BlendMode kUnchanged = sg::Material().blendMode;

// Worked cases: TransparencyFactor 0.25 gives transparency 1 - 0.25 = 0.75 with alpha blending,
// while a factor of 0 keeps 1.0 and the default mode. A grey TransparentColor of 0.5 gives 0.5. A
// stated Opacity beats colour and factor, so white TransparentColor with Opacity 0.5 gives 0.5,
// not 0. The 3ds Max opacity beats TransparencyFactor 0.9, giving 0.5 rather than 0.1, and base
// colour alpha 0.5 stays in the diffuse colour. Fallback is reported only when no colour is found.
// The lambda names each case by its name field.
INSTANTIATE_TEST_SUITE_P(
    Rules, FbxMaterialRules,
    ::testing::Values(
        MaterialCase{"noMaterial", {}, true, false, kGrey, 1.0, sg::BlendMode::replace, true},
        MaterialCase{"noColourVertexColoured",
                     {},
                     false,
                     true,
                     sg::Color::white(),
                     1.0,
                     sg::BlendMode::replace,
                     true},
        MaterialCase{"noColour", {}, false, false, kGrey, 1.0, sg::BlendMode::replace, true},
        MaterialCase{"diffuse",
                     {fbxProperty("DiffuseColor", "Color", {1.0, 0.0, 0.0})},
                     false,
                     false,
                     {1, 0, 0, 1},
                     1.0,
                     kUnchanged,
                     false},
        MaterialCase{"transparencyFactor",
                     {fbxProperty("DiffuseColor", "Color", {1.0, 0.0, 0.0}),
                      fbxProperty("TransparencyFactor", "Number", {0.25})},
                     false,
                     false,
                     {1, 0, 0, 1},
                     0.75,
                     sg::BlendMode::alpha,
                     false},
        MaterialCase{"transparencyFactorZero",
                     {fbxProperty("DiffuseColor", "Color", {1.0, 0.0, 0.0}),
                      fbxProperty("TransparencyFactor", "Number", {0.0})},
                     false,
                     false,
                     {1, 0, 0, 1},
                     1.0,
                     kUnchanged,
                     false},
        MaterialCase{"transparentColour",
                     {fbxProperty("DiffuseColor", "Color", {1.0, 0.0, 0.0}),
                      fbxProperty("TransparentColor", "Color", {0.5, 0.5, 0.5})},
                     false,
                     false,
                     {1, 0, 0, 1},
                     0.5,
                     sg::BlendMode::alpha,
                     false},
        // The opacity an exporter states wins over its factor and colour pair.
        MaterialCase{"statedOpacityOverFactorOne",
                     {fbxProperty("DiffuseColor", "Color", {1.0, 0.0, 0.0}),
                      fbxProperty("TransparentColor", "Color", {0.0, 0.0, 0.0}),
                      fbxProperty("TransparencyFactor", "Number", {1.0}),
                      fbxProperty("Opacity", "Number", {1.0})},
                     false,
                     false,
                     {1, 0, 0, 1},
                     1.0,
                     kUnchanged,
                     false},
        MaterialCase{"statedOpacityHalf",
                     {fbxProperty("DiffuseColor", "Color", {1.0, 0.0, 0.0}),
                      fbxProperty("TransparentColor", "Color", {1.0, 1.0, 1.0}),
                      fbxProperty("Opacity", "Number", {0.5})},
                     false,
                     false,
                     {1, 0, 0, 1},
                     0.5,
                     sg::BlendMode::alpha,
                     false},
        MaterialCase{"pbrBaseColourAndOpacityZero",
                     {fbxProperty("3dsMax|main|basecolor", "ColorAndAlpha", {0.0, 0.0, 1.0, 0.5}),
                      fbxProperty("3dsMax|main|opacity", "Float", {0.0})},
                     false,
                     false,
                     {0, 0, 1, 0.5},
                     0.0,
                     sg::BlendMode::alpha,
                     false},
        MaterialCase{"pbrOpacityHalf",
                     {fbxProperty("3dsMax|main|basecolor", "ColorAndAlpha", {0.0, 1.0, 0.0, 1.0}),
                      fbxProperty("3dsMax|main|opacity", "Float", {0.5}),
                      fbxProperty("TransparencyFactor", "Number", {0.9})},
                     false,
                     false,
                     {0, 1, 0, 1},
                     0.5,
                     sg::BlendMode::alpha,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// A material without roughness or metalness is expected to get 0.85 and 0.0. Emission takes the
// colour with EmissiveFactor as its intensity. Roughness 1.5 is clamped to 1.0, and a factor of 0
// leaves emission black at intensity 1.
TEST_F(FbxGeometryBuilderTest, AppliesPhysicalDefaultsEmissionAndClamping) {
  FbxSceneFixture fixture;
  const auto model = addThreeTriangles(fixture);
  fixture.connect(
      fixture.addMaterial("Glow", {fbxProperty("EmissiveColor", "Color", {0.0, 1.0, 0.0}),
                                   fbxProperty("EmissiveFactor", "Number", {2.0})}),
      model);
  // Connected second, this material takes slot 1.
  fixture.connect(
      fixture.addMaterial("Max", {fbxProperty("3dsMax|main|roughness", "Float", {1.5}),
                                  fbxProperty("3dsMax|main|metalness", "Float", {0.25}),
                                  fbxProperty("EmissiveColor", "Color", {1.0, 1.0, 1.0}),
                                  fbxProperty("EmissiveFactor", "Number", {0.0})}),
      model);
  const auto geometry = firstGeometry(load(fixture));
  ASSERT_TRUE(geometry);
  // All faces use slot 0; the second slot gets no element and its material is left out.
  ASSERT_EQ(geometry->materials().size(), 1u);
  const sg::Material& glow = *geometry->materials()[0];
  EXPECT_EQ(*glow.roughness.number(), 0.85);
  EXPECT_EQ(*glow.metalness.number(), 0.0);
  EXPECT_EQ(*glow.emission.color(), (sg::Color{0, 1, 0, 1}));
  EXPECT_EQ(glow.emission.intensity, 2.0);

  // A fresh fixture where "Max" is the only material, so it lands in slot 0 and is kept.
  FbxSceneFixture second;
  const auto other = addThreeTriangles(second);
  second.connect(second.addMaterial("Max", {fbxProperty("3dsMax|main|roughness", "Float", {1.5}),
                                            fbxProperty("3dsMax|main|metalness", "Float", {0.25}),
                                            fbxProperty("EmissiveColor", "Color", {1.0, 1.0, 1.0}),
                                            fbxProperty("EmissiveFactor", "Number", {0.0})}),
                 other);
  const auto maxGeometry = firstGeometry(load(second));
  const sg::Material& max = *maxGeometry->materials()[0];
  EXPECT_EQ(*max.roughness.number(), 1.0);
  EXPECT_EQ(*max.metalness.number(), 0.25);
  EXPECT_EQ(*max.emission.color(), sg::Color::black());  // factor 0: emission untouched
  EXPECT_EQ(max.emission.intensity, 1.0);
}

// Each row gives per-polygon slot indices, expected triangles per element in slot order, and the
// expected fallback flag. With {1, 7, 1}, slot 7 does not exist, so the middle triangle goes to
// slot 0 (Plain), leaving counts {1, 2}. With {1, 1, 1}, all three go to Red, and Plain, though
// connected, does not set the fallback flag. With {1}, only the first polygon is covered, so the
// other two fall to slot 0, giving {2, 1}.
TEST_F(FbxGeometryBuilderTest, GroupsTrianglesBySlotWithOutOfRangeIndicesInSlotZero) {
  for (const auto& [faceSlots, expectedCounts, fallback] :
       std::vector<std::tuple<std::vector<std::int32_t>, std::vector<std::size_t>, bool>>{
           {{1, 7, 1}, {1, 2}, true}, {{1, 1, 1}, {3}, false}, {{1}, {2, 1}, true}}) {
    FbxSceneFixture fixture;
    const auto model = addThreeTriangles(
        fixture, {layer("LayerElementMaterial", {text("MappingInformationType", "ByPolygon"),
                                                 text("ReferenceInformationType", "IndexToDirect"),
                                                 FbxRecord{"Materials", {faceSlots}, {}}})});
    fixture.connect(fixture.addMaterial("Plain"), model);  // no colour: fallback slot
    // Connected second, Red is slot 1.
    fixture.connect(
        fixture.addMaterial("Red", {fbxProperty("DiffuseColor", "Color", {1.0, 0.0, 0.0})}), model);
    const FbxSceneBuildResult result = load(fixture);
    const auto geometry = firstGeometry(result);
    // One element per slot that holds triangles; an unused slot gets none.
    ASSERT_EQ(geometry->elements().size(), expectedCounts.size());
    for (std::size_t e = 0; e < expectedCounts.size(); ++e) {
      EXPECT_EQ(geometry->elements()[e]->primitiveCount(), expectedCounts[e]);
    }
    EXPECT_EQ(result.usedMaterialFallback(), fallback);
    // The nine corners meet at four points with one flat normal: equal corners share a vertex.
    EXPECT_EQ(geometry->vertexCount(), 4u);
  }
}

TEST_F(FbxGeometryBuilderTest, SharesOnlyCornersWhoseAttributesAreAllEqual) {
  // A quad as two triangles; the second triangle's first corner has its own UV, so only the
  // diagonal's far corner is shared: five vertices for six corners.
  FbxSceneFixture fixture;
  const auto model = fixture.addModel("Quad", "Mesh");
  fixture.connect(
      fixture.addMesh(
          "Quad", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, ~2, 0, 2, ~3},
          {layer(
              "LayerElementUV",
              {text("MappingInformationType", "ByPolygonVertex"),
               text("ReferenceInformationType", "Direct"),
               FbxRecord{"UV", {std::vector<double>{0, 0, 1, 0, 1, 1, 0.5, 0, 1, 1, 0, 1}}, {}}})}),
      model);
  const auto geometry = firstGeometry(load(fixture));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->vertexCount(), 5u);
  const auto positions = geometry->sources(sg::GeometrySemantic::vertex).at(0);
  const auto uvs = geometry->sources(sg::GeometrySemantic::texcoord).at(0);
  // Each row is the corner's position x, y and its UV u, v with v flipped to 1 - v: corner 0's UV
  // (0, 0) becomes (0, 1) and corner 2's (1, 1) becomes (1, 0). Corners 2 and 4 share point 2 and
  // UV (1, 1), so they map to one vertex; corners 0 and 3 share point 0 but not the UV.
  const std::vector<std::array<float, 4>> expected = {{0, 0, 0, 1},   {1, 0, 1, 1}, {1, 1, 1, 0},
                                                      {0, 0, 0.5, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}};
  // With no material layer all six corners are in one element, whose indices list the vertices
  // corner by corner.
  const std::span<const std::uint32_t> indices = geometry->elements().at(0)->indices();
  ASSERT_EQ(indices.size(), expected.size());
  for (std::size_t corner = 0; corner < expected.size(); ++corner) {
    const auto p = positions->vector(indices[corner]);
    const auto uv = uvs->vector(indices[corner]);
    EXPECT_EQ((std::array<float, 4>{p[0], p[1], uv[0], uv[1]}), expected[corner]) << corner;
  }
}

TEST_F(FbxGeometryBuilderTest, CornersJoinByTheirValuesWhicheverIndicesTheyUse) {
  // Control point 0 is met with normal A, then B, then through a third index whose value equals
  // A: the last corner still joins the first vertex, and only equal (point, normal) pairs share.
  FbxSceneFixture fixture;
  const auto model = fixture.addModel("Fan", "Mesh");
  fixture.connect(
      fixture.addMesh(
          "Fan", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, ~2, 0, 2, ~3, 0, 3, ~1},
          {layer(
              "LayerElementNormal",
              {text("MappingInformationType", "ByPolygonVertex"),
               text("ReferenceInformationType", "IndexToDirect"),
               FbxRecord{"Normals", {std::vector<double>{0, 0, 1, 0, 1, 0, 0, 0, 1}}, {}},
               FbxRecord{
                   "NormalsIndex", {std::vector<std::int32_t>{0, 0, 0, 1, 1, 1, 2, 2, 0}}, {}}})}),
      model);
  const auto geometry = firstGeometry(load(fixture));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->vertexCount(), 7u);
  const std::span<const std::uint32_t> indices = geometry->elements().at(0)->indices();
  EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.end()),
            (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 0, 6, 1}));
  const auto normals = geometry->sources(sg::GeometrySemantic::normal).at(0);
  // Vertex 0 keeps normal A (0, 0, 1) and vertex 3 keeps normal B (0, 1, 0).
  EXPECT_EQ(normals->vector(0)[2], 1.0f);
  EXPECT_EQ(normals->vector(3)[1], 1.0f);
}

TEST_F(FbxGeometryBuilderTest, LayersByControlPointMakeOneVertexPerPointInFirstCornerOrder) {
  // Every layer by control point: each point used is one vertex, numbered in the order of its
  // first corner, without a join by value (points 1 and 3 are equal and stay two vertices).
  FbxSceneFixture fixture;
  const auto model = fixture.addModel("Pair", "Mesh");
  fixture.connect(
      fixture.addMesh(
          "Pair", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0}, {2, 0, ~1, 2, 3, ~0},
          {layer("LayerElementNormal",
                 {text("MappingInformationType", "ByControlPoint"),
                  text("ReferenceInformationType", "Direct"),
                  FbxRecord{
                      "Normals", {std::vector<double>{0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0}}, {}}})}),
      model);
  const auto geometry = firstGeometry(load(fixture));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->vertexCount(), 4u);
  const std::span<const std::uint32_t> indices = geometry->elements().at(0)->indices();
  // First corners meet points 2, 0, 1 and then 3, numbering them 0 to 3, so triangle (2, 0, 1)
  // becomes (0, 1, 2) and (2, 3, 0) becomes (0, 3, 1). Points 1 and 3 share position and normal
  // yet stay vertices 2 and 3.
  EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.end()),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 3, 1}));
  const auto normals = geometry->sources(sg::GeometrySemantic::normal).at(0);
  EXPECT_EQ(normals->vector(0)[0], 1.0f);  // point 2's normal
  EXPECT_EQ(normals->vector(2)[1], 1.0f);  // point 1's
  EXPECT_EQ(normals->vector(3)[1], 1.0f);  // point 3's
}

TEST_F(FbxGeometryBuilderTest, FlipsTextureCoordinatesAndPicksTheNamedUvSet) {
  // An AllSame UV layer with a set name and the coordinate (value, value) for every corner.
  auto uvLayer = [](const std::string& name, double value) {
    return layer("LayerElementUV", {text("Name", name), text("MappingInformationType", "AllSame"),
                                    text("ReferenceInformationType", "Direct"),
                                    FbxRecord{"UV", {std::vector<double>{value, value}}, {}}});
  };
  // The image file exists beside the model but holds no PNG data; only the coordinate sets and the
  // texture's channel are checked here.
  std::ofstream(folder_ / "model/tex.png", std::ios::binary) << "not really a png";
  // A texture naming the second UV set should sample channel 1; a name that matches no set falls
  // to channel 0.
  for (const auto& [uvSet, channel] :
       std::vector<std::pair<std::string, int>>{{"second", 1}, {"elsewhere", 0}}) {
    FbxSceneFixture fixture;
    const auto model = addThreeTriangles(fixture, {uvLayer("first", 0.25), uvLayer("second", 0.5)});
    const auto material = fixture.addMaterial("Mat");
    const auto texture =
        fixture.addTexture("Tex", "tex.png", "tex.png", {fbxProperty("UVSet", "KString", {uvSet})});
    fixture.connect(material, model);
    fixture.connectProperty(texture, material, "DiffuseColor");
    const auto geometry = firstGeometry(load(fixture));
    const auto texcoords = geometry->sources(sg::GeometrySemantic::texcoord);
    // Both sets are kept in layer order, whichever one the texture names.
    ASSERT_EQ(texcoords.size(), 2u);
    EXPECT_EQ(texcoords[0]->vector(0)[0], 0.25f);
    // 0.25 flipped to 1 - 0.25 = 0.75.
    EXPECT_EQ(texcoords[0]->vector(0)[1], 0.75f);
    // 0.5 flips onto itself, so this checks only that the second set carries its own value.
    EXPECT_EQ(texcoords[1]->vector(0)[1], 0.5f);
    EXPECT_EQ(geometry->materials()[0]->diffuse.mappingChannel, channel);
  }
  // Without UV sets: no coordinates unless a material samples an image, then all (0, 1).
  for (const bool textured : {false, true}) {
    FbxSceneFixture plain;
    const auto model = addThreeTriangles(plain);
    if (textured) {
      const auto material = plain.addMaterial("Mat");
      plain.connect(material, model);
      plain.connectProperty(plain.addTexture("Tex", "tex.png", "tex.png"), material,
                            "DiffuseColor");
    }
    const auto texcoords = firstGeometry(load(plain))->sources(sg::GeometrySemantic::texcoord);
    // The textured model has no UV layer, so its one set is generated.
    ASSERT_EQ(texcoords.size(), textured ? 1u : 0u);
    for (const auto& set : texcoords) {
      for (std::size_t i = 0; i < set->vectorCount(); ++i) {
        EXPECT_EQ(set->vector(i)[0], 0.0f);
        EXPECT_EQ(set->vector(i)[1], 1.0f);
      }
    }
  }
}

// A 2 by 3 RGBA image encoded as PNG; the tests recognise the decoded image by width 2 or height
// 3.
std::vector<std::uint8_t> tinyPng() {
  image::RgbaImage pixels(2, 3);
  return image::encodePng(pixels);
}

// One texture lookup case: PNG bytes to embed in a Video object (none when empty), a file to place
// in the asset folder, and whether an image is expected on the diffuse slot. When no image is
// expected, it also gives the one expected diagnostic.
struct TextureCase {
  const char* name;
  std::vector<std::uint8_t> embedded;
  const char* assetFile;  // written into the asset folder when not null
  bool bound;
  std::string notice;
};

class FbxTextureLookup : public FbxGeometryBuilderTest,
                         public ::testing::WithParamInterface<TextureCase> {};

TEST_P(FbxTextureLookup, BindsEmbeddedOrFoundImagesAndReportsTheRest) {
  const TextureCase& c = GetParam();
  if (c.assetFile) {
    const std::vector<std::uint8_t> png = tinyPng();
    // The bytes go into the asset folder only, not beside the model.
    std::ofstream(folder_ / "assets" / c.assetFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  FbxSceneFixture fixture;
  const auto model = addThreeTriangles(fixture);
  const auto material =
      fixture.addMaterial("Mat", {fbxProperty("DiffuseColor", "Color", {0.0, 0.0, 1.0})});
  // Neither the absolute Windows path nor the relative ../art path exists from the model folder,
  // so a file can only be found by its name, wood.png, in the asset folder.
  const auto texture = fixture.addTexture("Tex", "C:\\art\\wood.png", "../art/wood.png");
  fixture.connect(material, model);
  fixture.connectProperty(texture, material, "DiffuseColor");
  if (!c.embedded.empty()) {
    // The Video object is connected to the texture, which makes its bytes the embedded image.
    fixture.connect(fixture.addVideo("Clip", c.embedded), texture);
  }
  const FbxSceneBuildResult result = load(fixture);
  const sg::Material& bound = *firstGeometry(result)->materials()[0];
  if (c.bound) {
    ASSERT_TRUE(bound.diffuse.image());
    ASSERT_TRUE(bound.diffuse.image()->image);
    EXPECT_EQ(bound.diffuse.image()->image->size().width, 2);
    // A bound image produces no diagnostics.
    EXPECT_TRUE(result.diagnostics().empty());
  } else {
    // An unbound texture leaves the blue DiffuseColor on the slot and yields exactly one notice.
    EXPECT_EQ(*bound.diffuse.color(), (sg::Color{0, 0, 1, 1}));
    ASSERT_EQ(result.diagnostics().size(), 1u);
    EXPECT_EQ(result.diagnostics()[0], c.notice);
  }
}

// Undecodable embedded bytes {1, 2, 3} still bind when wood.png is in the asset folder, with no
// notice. Without the file, the notice blames the embedded data rather than the path. Notices call
// the diffuse slot BaseColor.
INSTANTIATE_TEST_SUITE_P(
    Textures, FbxTextureLookup,
    ::testing::Values(
        TextureCase{"embedded", tinyPng(), nullptr, true, ""},
        TextureCase{"foundByNameInAssets", {}, "wood.png", true, ""},
        TextureCase{"undecodableEmbeddedFallsBackToTheFile", {1, 2, 3}, "wood.png", true, ""},
        TextureCase{"missing",
                    {},
                    nullptr,
                    false,
                    "FBX material 'Mat' BaseColor texture 'Tex' was not loaded: image data or an "
                    "external file could not be resolved."},
        TextureCase{"undecodableEmbedded",
                    {1, 2, 3},
                    nullptr,
                    false,
                    "FBX material 'Mat' BaseColor texture 'Tex' was not loaded: embedded image "
                    "data could not be decoded."}),
    [](const auto& info) { return std::string(info.param.name); });

// Exporters write a clip's bytes once and repeat the clip without them; ASCII files split long
// content into separately encoded pieces.
TEST_F(FbxGeometryBuilderTest, FindsEmbeddedBytesInASameNamedClipAndInSplitContent) {
  const std::vector<std::uint8_t> png = tinyPng();
  // Builds a Video object's children; Content is added only when bytes are given, so a clip can
  // stand without data.
  auto clip = [](const std::string& fileName, std::vector<testing::FbxValue> content) {
    std::vector<FbxRecord> children{text("Type", "Clip"), text("Filename", fileName)};
    if (!content.empty()) {
      children.push_back(FbxRecord{"Content", std::move(content), {}});
    }
    return children;
  };
  // Splits the PNG after its first 10 bytes to make two pieces for one Content record.
  const std::vector<std::uint8_t> head(png.begin(), png.begin() + 10);
  const std::vector<std::uint8_t> tail(png.begin() + 10, png.end());
  for (const bool split : {false, true}) {
    FbxSceneFixture fixture;
    const auto model = addThreeTriangles(fixture);
    const auto material = fixture.addMaterial("Mat");
    const auto texture = fixture.addTexture("Tex", "C:/art/grid.png", "../art/grid.png");
    fixture.connect(material, model);
    fixture.connectProperty(texture, material, "DiffuseColor");
    // Split: one clip, connected to the texture, whose Content holds both pieces to be joined in
    // order.
    if (split) {
      fixture.connect(fixture.addObject("Video", "Clip", "Clip", {},
                                        clip("C:/art/grid.png", {testing::FbxRawBytes{head},
                                                                 testing::FbxRawBytes{tail}})),
                      texture);
    } else {
      // Unsplit: the connected clip has no Content, and a second, unconnected clip with the same
      // name and file name holds the whole PNG.
      fixture.connect(fixture.addObject("Video", "Clip", "Clip", {}, clip("C:/art/grid.png", {})),
                      texture);
      fixture.addObject("Video", "Clip", "Clip", {},
                        clip("C:/art/grid.png", {testing::FbxRawBytes{png}}));
    }
    const FbxSceneBuildResult result = load(fixture);
    const sg::Material& bound = *firstGeometry(result)->materials()[0];
    ASSERT_TRUE(bound.diffuse.image()) << split;
    ASSERT_TRUE(bound.diffuse.image()->image) << split;
    // Height 3 confirms that the tiny PNG was decoded.
    EXPECT_EQ(bound.diffuse.image()->image->size().height, 3);
    EXPECT_TRUE(result.diagnostics().empty()) << split;
  }
}

TEST_F(FbxGeometryBuilderTest, ReportsBlendShapesAfterTextureNotices) {
  FbxSceneFixture fixture;
  const auto model = addThreeTriangles(fixture);
  const auto material = fixture.addMaterial("Mat");
  fixture.connect(material, model);
  // The texture file exists nowhere, and the texture sits only on the NormalMap property.
  fixture.connectProperty(fixture.addTexture("Lost", "lost.png", "lost.png"), material,
                          "NormalMap");
  // The deformer is connected to the id that follows the model's.
  fixture.connect(fixture.addObject("Deformer", "Morph", "BlendShape"), model + 1);
  const FbxSceneBuildResult result = load(fixture);
  // The material's only texture also stands in for its missing base colour.
  ASSERT_EQ(result.diagnostics().size(), 4u);
  // Only entries 1 to 3 are pinned; the checked order is the base colour notice, then the normal
  // notice, then the blend-shape notice last.
  EXPECT_EQ(result.diagnostics()[1],
            "FBX material 'Mat' BaseColor texture 'Lost' was not loaded: image data or an "
            "external file could not be resolved.");
  EXPECT_EQ(result.diagnostics()[2],
            "FBX material 'Mat' Normal texture 'Lost' was not loaded: image data or an external "
            "file could not be resolved.");
  EXPECT_EQ(result.diagnostics()[3],
            "FBX mesh '__fbx_1__Model' contains 1 blend shape deformer(s); morph targets are "
            "rendered in their base state.");
}

}  // namespace
}  // namespace orvanel::import::fbx
