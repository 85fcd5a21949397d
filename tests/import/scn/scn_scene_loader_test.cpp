// Synthetic scene archives, written by the archive writer in both forms, read through the SCN
// reader into the scene graph.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "import/scn/scn_load_error.h"
#include "import/scn/scn_scene_loader.h"
#include "platform/image/png_codec.h"
#include "platform/scene/node.h"
#include "support/scn_archive_writer.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::scn {
namespace {

using import::SceneFileLoad;
using import::SceneFileLoadOptions;
using testing::KeyedArchiveWriter;
using testing::PlistDictionary;
using testing::PlistUid;
using Form = KeyedArchiveWriter::Form;

// Parses in-memory archive bytes with default options under the name "test.scn"; that name is the
// one the damaged-archive test expects to find in the opening of every error description.
orvanel::import::SceneFileLoad loadBytes(const std::vector<std::uint8_t>& bytes) {
  return loadScnSceneFromBytes(bytes, "test.scn", import::SceneFileLoadOptions{});
}

// Records a non-fatal failure unless the root has exactly one child, but still returns the first
// child, or nullptr when there is none, so callers must ASSERT on the result before dereferencing
// it.
std::shared_ptr<sg::Node> onlyChild(const import::SceneFileLoad& load) {
  const auto& children = load.scene->rootNode()->children();
  EXPECT_EQ(children.size(), 1u);
  return children.empty() ? nullptr : children.front();
}

// A scene with one node carrying `fields` (and a name), read back: the node.
std::shared_ptr<sg::Node> loadNode(
    Form form, const std::function<PlistDictionary(KeyedArchiveWriter&)>& fields,
    const std::string& className = "SCNNode") {
  // The fields callback receives the writer so the fields can refer to objects written into this
  // same archive, such as data blobs for vectors; className lets a test archive the node under
  // another class.
  KeyedArchiveWriter archive(form);
  // The node gets the name "n" and no children.
  const auto bytes = testing::archiveScene(
      archive, {testing::archiveNode(archive, "n", fields(archive), {}, className)});
  return onlyChild(loadBytes(bytes));
}

// Writes each value as its low `size` bytes, least significant first, so wider values are cut
// silently. Example: {0x1234} with size 2 gives {0x34, 0x12}, and with size 1 gives {0x34} alone.
std::vector<std::uint8_t> littleEndian(const std::vector<std::uint64_t>& values, int size) {
  std::vector<std::uint8_t> bytes;
  for (std::uint64_t value : values) {
    for (int b = 0; b < size; ++b) {
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
    }
  }
  return bytes;
}

// Runs each test once per archive form, so both writer forms are read through the same checks.
class BothForms : public ::testing::TestWithParam<Form> {};
// The name generator turns the parameter into the readable suffix NSKeyedArchiver or
// SCNKeyedArchiver.
INSTANTIATE_TEST_SUITE_P(ScnArchive, BothForms,
                         ::testing::Values(Form::keyedArchiver, Form::sceneKeyedArchiver),
                         [](const auto& info) {
                           return info.param == Form::keyedArchiver
                                      ? std::string("NSKeyedArchiver")
                                      : std::string("SCNKeyedArchiver");
                         });

// The ready-made cube archive must come back as one node named "cube" holding 8 vertices, one
// element of 12 primitives and one lambert material of pure red, bounded by ±0.5 on every axis.
TEST_P(BothForms, MeshNodeWithMaterialLoads) {
  const import::SceneFileLoad load = loadBytes(testing::scnCubeArchive(GetParam()));
  const auto cube = onlyChild(load);
  ASSERT_TRUE(cube && cube->geometry());
  EXPECT_EQ(cube->name(), "cube");
  const sg::Geometry& geometry = *cube->geometry();
  EXPECT_EQ(geometry.vertexCount(), 8u);
  ASSERT_EQ(geometry.elements().size(), 1u);
  EXPECT_EQ(geometry.elements()[0]->primitiveCount(), 12u);
  ASSERT_EQ(geometry.materials().size(), 1u);
  EXPECT_EQ(geometry.materials()[0]->lightingModel, sg::LightingModel::lambert);
  ASSERT_NE(geometry.materials()[0]->diffuse.color(), nullptr);
  EXPECT_EQ(*geometry.materials()[0]->diffuse.color(), (sg::Color{{1.0, 0.0, 0.0, 1.0}}));
  // The bounding box is optional and is asserted before its corners are read.
  const auto box = geometry.boundingBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->min, glm::dvec3(-0.5));
  EXPECT_EQ(box->max, glm::dvec3(0.5));
}

// ---- Geometry sources ---------------------------------------------------------------------------

struct SourceCase {
  // Readable case name, used as the test-name prefix.
  const char* name;
  // Geometry dictionary key under which the tested source array is stored.
  const char* semanticKey;
  // Semantic that the loaded source is looked up by.
  sg::GeometrySemantic semantic;
  // These three describe the stored layout and are written straight into the source's fields.
  bool floatComponents;
  int bytesPerComponent;
  int components;
  // Holds components × 3 values; each is written as bytesPerComponent little-endian bytes, so a
  // value wider than that would be cut.
  std::vector<std::uint64_t> raw;  // components of three vectors, as stored
  // Decoded floats in the same order; the loader must produce exactly this many.
  std::vector<float> expected;
};

// The parameter pairs an archive form with a case, so every component layout is tried in both
// forms.
class SourceComponentTypes : public ::testing::TestWithParam<std::tuple<Form, SourceCase>> {};

TEST_P(SourceComponentTypes, DecodeThroughOffsetAndStride) {
  // Structured binding of the tuple: the form, then the case.
  const auto& [form, c] = GetParam();
  KeyedArchiveWriter archive(form);
  // Each vector sits behind 3 bytes of padding and is followed by 5 more, so offset and stride
  // both matter.
  std::vector<std::uint8_t> data(3, 0xEE);
  // Bytes of one packed vector. Example: Float32Vertex has 3 × 4 = 12, so the stride is 17 and the
  // blob is 3 + 3 × 17 = 54 bytes long.
  const std::size_t vectorBytes = static_cast<std::size_t>(c.components * c.bytesPerComponent);
  // For each vector, its packed bytes go in first, then five padding bytes, which puts vector v at
  // byte 3 + v × stride.
  for (int v = 0; v < 3; ++v) {
    // Slices the components of vector v out of the flat raw list.
    const std::vector<std::uint64_t> vector(c.raw.begin() + v * c.components,
                                            c.raw.begin() + (v + 1) * c.components);
    const auto bytes = littleEndian(vector, c.bytesPerComponent);
    data.insert(data.end(), bytes.begin(), bytes.end());
    data.insert(data.end(), 5, 0xEE);
  }
  // A plain float vertex source that has only data and vectorCount, so its layout is left to the
  // loader's defaults: nine floats for three vectors. It is used only when the tested semantic is
  // not the vertex one.
  const PlistUid positions =
      archive.object("SCNGeometrySource",
                     {{"data", archive.data(testing::floatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0}))},
                      {"vectorCount", 3}});
  const PlistUid tested = archive.object(
      "SCNGeometrySource", {{"data", archive.data(data)},
                            {"vectorCount", 3},
                            {"componentsPerVector", c.components},
                            {"bytesPerComponent", c.bytesPerComponent},
                            {"floatComponents", c.floatComponents},
                            {"dataOffset", 3},
                            {"dataStride", static_cast<std::int64_t>(vectorBytes + 5)}});
  // The geometry has no elements, so only the sources are read here.
  PlistDictionary fields{{"elements", archive.array({})}};
  // When the tested source is itself the vertex source, no other positions are added. Otherwise
  // the positions come first, which gives every geometry in this test a vertex source.
  if (c.semantic == sg::GeometrySemantic::vertex) {
    fields.emplace_back(c.semanticKey, archive.array({tested}));
  } else {
    fields.emplace_back("kGeometrySourceSemanticVertex", archive.array({positions}));
    fields.emplace_back(c.semanticKey, archive.array({tested}));
  }
  const PlistUid mesh = archive.object("SCNGeometry", std::move(fields));
  const auto node = onlyChild(loadBytes(
      testing::archiveScene(archive, {testing::archiveNode(archive, "m", {{"geometry", mesh}})})));
  ASSERT_TRUE(node && node->geometry());
  // Takes the first source stored under the semantic.
  const auto source = node->geometry()->firstSource(c.semantic);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->componentsPerVector(), c.components);
  // Pointwise with FloatEq also checks that the sizes match, so the padding bytes must be left out
  // of the decoded data.
  EXPECT_THAT(std::vector<float>(source->data().begin(), source->data().end()),
              ::testing::Pointwise(::testing::FloatEq(), c.expected));
}

// The float cases store the IEEE bit patterns of their expected values, so 0x3F800000 reads back
// as 1.0f. Integer cases show what the semantic does to the stored value. Vertex and tangent
// values are signed, so 0xFF becomes -1 and 0x8000 becomes -32768. Colour values are fractions of
// the type's maximum, so 51 of 255 gives 0.2. Bone indices stay unsigned whole numbers, so 65535
// is kept as it is.
const SourceCase kSourceCases[] = {
    {"Float32Vertex",
     "kGeometrySourceSemanticVertex",
     sg::GeometrySemantic::vertex,
     true,
     4,
     3,
     {0x3F800000, 0x40000000, 0xBF800000, 0, 0, 0, 0x3F000000, 0x3F000000, 0x3F000000},
     {1, 2, -1, 0, 0, 0, 0.5, 0.5, 0.5}},
    {"Float64Normal",
     "kGeometrySourceSemanticNormal",
     sg::GeometrySemantic::normal,
     true,
     8,
     3,
     {0x3FF0000000000000, 0, 0, 0, 0xBFF0000000000000, 0, 0, 0, 0x3FE0000000000000},
     {1, 0, 0, 0, -1, 0, 0, 0, 0.5}},
    {"Float16Texcoord",
     "kGeometrySourceSemanticTexcoord",
     sg::GeometrySemantic::texcoord,
     true,
     2,
     2,
     {0x3C00, 0x3800, 0x0000, 0xBC00, 0x4000, 0x3400},
     {1, 0.5, 0, -1, 2, 0.25}},
    {"SignedInt8Vertex",
     "kGeometrySourceSemanticVertex",
     sg::GeometrySemantic::vertex,
     false,
     1,
     3,
     {1, 0xFF, 0x7F, 0x80, 0, 2, 3, 4, 5},
     {1, -1, 127, -128, 0, 2, 3, 4, 5}},
    {"SignedInt16Tangent",
     "kGeometrySourceSemanticTangent",
     sg::GeometrySemantic::tangent,
     false,
     2,
     4,
     {1, 0xFFFF, 0, 300, 0x8000, 1, 1, 1, 0, 0, 0, 7},
     {1, -1, 0, 300, -32768, 1, 1, 1, 0, 0, 0, 7}},
    {"SignedInt32Vertex",
     "kGeometrySourceSemanticVertex",
     sg::GeometrySemantic::vertex,
     false,
     4,
     3,
     {100000, 0xFFFFFFFF, 0, 1, 2, 3, 4, 5, 6},
     {100000, -1, 0, 1, 2, 3, 4, 5, 6}},
    {"UnsignedInt8ColorIsAFraction",
     "kGeometrySourceSemanticColor",
     sg::GeometrySemantic::color,
     false,
     1,
     4,
     {255, 0, 51, 255, 0, 255, 0, 255, 0, 0, 255, 0},
     {1, 0, 0.2f, 1, 0, 1, 0, 1, 0, 0, 1, 0}},
    {"UnsignedInt16ColorIsAFraction",
     "kGeometrySourceSemanticColor",
     sg::GeometrySemantic::color,
     false,
     2,
     3,
     {65535, 0, 0, 0, 65535, 0, 0, 0, 65535},
     {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"Float32Color",
     "kGeometrySourceSemanticColor",
     sg::GeometrySemantic::color,
     true,
     4,
     3,
     {0x3F800000, 0, 0, 0, 0x3F800000, 0, 0, 0, 0x3F800000},
     {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"BoneIndicesAreWholeNumbers",
     "kGeometrySourceSemanticBoneIndices",
     sg::GeometrySemantic::boneIndices,
     false,
     2,
     2,
     {0, 1, 2, 65535, 3, 4},
     {0, 1, 2, 65535, 3, 4}},
    {"BoneWeightsAreFractions",
     "kGeometrySourceSemanticBoneWeights",
     sg::GeometrySemantic::boneWeights,
     true,
     4,
     2,
     {0x3F800000, 0, 0x3F000000, 0x3F000000, 0, 0x3F800000},
     {1, 0, 0.5, 0.5, 0, 1}},
};

// Eleven cases in two forms give 22 tests, named such as Float32Vertex_NS or Float32Vertex_SCN.
INSTANTIATE_TEST_SUITE_P(ScnArchive, SourceComponentTypes,
                         ::testing::Combine(::testing::Values(Form::keyedArchiver,
                                                              Form::sceneKeyedArchiver),
                                            ::testing::ValuesIn(kSourceCases)),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param).name) +
                                  (std::get<0>(info.param) == Form::keyedArchiver ? "_NS" : "_SCN");
                         });

// Sources that share one semantic array must keep their array order, which becomes the texcoord
// set index.
TEST(ScnArchiveSources, SeveralTextureCoordinateSetsKeepTheirOrder) {
  KeyedArchiveWriter archive(Form::sceneKeyedArchiver);
  // The helper sets only the data, the vector count and componentsPerVector, so the component type
  // is left to the default. The vector count is the number of values divided by components: 6 / 3
  // = 2 and 4 / 2 = 2.
  const auto source = [&](std::vector<float> values, int components) {
    return archive.object("SCNGeometrySource",
                          {{"data", archive.data(testing::floatBytes(values))},
                           {"vectorCount", static_cast<std::int64_t>(values.size()) / components},
                           {"componentsPerVector", components}});
  };
  const PlistUid mesh = archive.object(
      "SCNGeometry",
      {{"kGeometrySourceSemanticVertex", archive.array({source({0, 0, 0, 1, 0, 0}, 3)})},
       {"kGeometrySourceSemanticTexcoord",
        archive.array({source({0, 0, 1, 1}, 2), source({0.5, 0.5, 0.25, 0.25}, 2)})}});
  const auto node = onlyChild(loadBytes(
      testing::archiveScene(archive, {testing::archiveNode(archive, "m", {{"geometry", mesh}})})));
  ASSERT_TRUE(node && node->geometry());
  // Set 1 must exist; its first float is 0.5, from the second source in the array.
  ASSERT_TRUE(node->geometry()->texcoordSource(1));
  EXPECT_FLOAT_EQ(node->geometry()->texcoordSource(1)->data()[0], 0.5f);
  // Set 0's third float is the first component of its second vector, which is 1 only in the first
  // source.
  EXPECT_FLOAT_EQ(node->geometry()->texcoordSource(0)->data()[2], 1.0f);
}

// ---- Geometry elements --------------------------------------------------------------------------

struct ElementCase {
  // Readable case name, used as the test name.
  const char* name;
  // Stored type code. The cases map 0 to triangles, 1 to a strip, 2 to lines, 3 to points and 4 to
  // polygons.
  int primitiveType;
  int bytesPerIndex;
  // When this is empty, no primitiveCount field is written and the count must be worked out from
  // the data.
  std::optional<int> primitiveCount;
  // Values written as bytesPerIndex-wide little-endian indices.
  std::vector<std::uint64_t> stored;
  sg::PrimitiveType expectedType;
  std::vector<std::uint32_t> expectedIndices;
  // Vertex count of each polygon; empty for every type other than polygons.
  std::vector<std::uint32_t> expectedPolygonCounts;
};

class ElementTypes : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ElementTypes, DecodeIndicesOfEverySize) {
  const ElementCase& c = GetParam();
  // Only the plain keyed form is used here.
  KeyedArchiveWriter archive(Form::keyedArchiver);
  std::vector<float> positions;
  // Six positions (i, i % 2, 0), so that every index 0 to 5 in the cases names a vertex.
  for (int i = 0; i < 6; ++i) {
    positions.insert(positions.end(), {static_cast<float>(i), static_cast<float>(i % 2), 0.0f});
  }
  // Every element carries a point size of 4, but only point elements are checked for it.
  PlistDictionary elementFields{
      {"elementData", archive.data(littleEndian(c.stored, c.bytesPerIndex))},
      {"primitiveType", c.primitiveType},
      {"bytesPerIndex", c.bytesPerIndex},
      {"pointSize", 4.0}};
  if (c.primitiveCount) {
    elementFields.emplace_back("primitiveCount", *c.primitiveCount);
  }
  const PlistUid element = archive.object("SCNGeometryElement", std::move(elementFields));
  const PlistUid source =
      archive.object("SCNGeometrySource",
                     {{"data", archive.data(testing::floatBytes(positions))}, {"vectorCount", 6}});
  const PlistUid mesh =
      archive.object("SCNGeometry", {{"kGeometrySourceSemanticVertex", archive.array({source})},
                                     {"elements", archive.array({element})}});
  const auto node = onlyChild(loadBytes(
      testing::archiveScene(archive, {testing::archiveNode(archive, "m", {{"geometry", mesh}})})));
  ASSERT_TRUE(node && node->geometry());
  ASSERT_EQ(node->geometry()->elements().size(), 1u);
  const sg::GeometryElement& decoded = *node->geometry()->elements()[0];
  EXPECT_EQ(decoded.primitiveType(), c.expectedType);
  EXPECT_EQ(std::vector<std::uint32_t>(decoded.indices().begin(), decoded.indices().end()),
            c.expectedIndices);
  EXPECT_EQ(std::vector<std::uint32_t>(decoded.polygonVertexCounts().begin(),
                                       decoded.polygonVertexCounts().end()),
            c.expectedPolygonCounts);
  // The point size is compared for point elements alone.
  if (c.expectedType == sg::PrimitiveType::point) {
    EXPECT_EQ(decoded.pointSize(), 4.0);
  }
}

// TrianglesCountedFromTheData stores 7 indices with no count; the result is 2 triangles of 6
// indices, so the leftover index is dropped. Polygons stores the per-polygon counts 3 and 4 ahead
// of the 3 + 4 = 7 indices, and with a count of 2 the loader splits the counts off from the
// indices.
INSTANTIATE_TEST_SUITE_P(
    ScnArchive, ElementTypes,
    ::testing::Values(
        ElementCase{"Triangles8",
                    0,
                    1,
                    2,
                    {0, 1, 2, 3, 4, 5},
                    sg::PrimitiveType::triangles,
                    {0, 1, 2, 3, 4, 5},
                    {}},
        ElementCase{"Triangles16", 0, 2, 1, {5, 4, 3}, sg::PrimitiveType::triangles, {5, 4, 3}, {}},
        ElementCase{"Triangles32", 0, 4, 1, {2, 1, 0}, sg::PrimitiveType::triangles, {2, 1, 0}, {}},
        ElementCase{"TrianglesCountedFromTheData",
                    0,
                    2,
                    std::nullopt,
                    {0, 1, 2, 3, 4, 5, 0},
                    sg::PrimitiveType::triangles,
                    {0, 1, 2, 3, 4, 5},
                    {}},
        ElementCase{"Strip",
                    1,
                    2,
                    3,
                    {0, 1, 2, 3, 4},
                    sg::PrimitiveType::triangleStrip,
                    {0, 1, 2, 3, 4},
                    {}},
        ElementCase{"Lines", 2, 1, 2, {0, 1, 4, 5}, sg::PrimitiveType::line, {0, 1, 4, 5}, {}},
        ElementCase{"Points", 3, 4, 3, {5, 3, 1}, sg::PrimitiveType::point, {5, 3, 1}, {}},
        ElementCase{"Polygons",
                    4,
                    2,
                    2,
                    {3, 4, 0, 1, 2, 2, 3, 4, 5},
                    sg::PrimitiveType::polygon,
                    {0, 1, 2, 2, 3, 4, 5},
                    {3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Primitive shapes ---------------------------------------------------------------------------

struct ShapeCase {
  // Archived class of the shape.
  const char* className;
  // The shape's stored parameters, under keys that start with the lower-cased shape name.
  PlistDictionary fields;
  // Expected corners of the bounding box of the generated mesh.
  glm::dvec3 expectedMin;
  glm::dvec3 expectedMax;
};

class PrimitiveShapes : public ::testing::TestWithParam<ShapeCase> {};

// The bounds come from generated meshes, so each axis is compared within 1e-5. The mesh must also
// have at least one element.
TEST_P(PrimitiveShapes, BecomeParametricGeometryOfTheirSize) {
  const ShapeCase& c = GetParam();
  KeyedArchiveWriter archive(Form::sceneKeyedArchiver);
  // The shape object itself is the node's geometry, with no sources or elements written.
  const PlistUid shape = archive.object(c.className, c.fields);
  const auto node = onlyChild(loadBytes(
      testing::archiveScene(archive, {testing::archiveNode(archive, "s", {{"geometry", shape}})})));
  ASSERT_TRUE(node && node->geometry());
  const auto box = node->geometry()->boundingBox();
  ASSERT_TRUE(box);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(box->min[axis], c.expectedMin[axis], 1e-5) << c.className << " axis " << axis;
    EXPECT_NEAR(box->max[axis], c.expectedMax[axis], 1e-5) << c.className << " axis " << axis;
  }
  EXPECT_FALSE(node->geometry()->elements().empty());
}

// Box sizes 2, 3 and 4 give half-extents 1, 1.5 and 2, and the chamfer leaves them as they are.
// Cone and capsule heights are centred on y, so a capsule of height 3 spans ±1.5 with its caps
// included. The torus reaches 1 + 0.25 = 1.25 in x and z. The plane lies flat at z = 0. The
// pyramid rises from y = 0 to its height.
INSTANTIATE_TEST_SUITE_P(
    ScnArchive, PrimitiveShapes,
    ::testing::Values(
        ShapeCase{
            "SCNBox",
            {{"boxwidth", 2.0}, {"boxheight", 3.0}, {"boxlength", 4.0}, {"boxchamferRadius", 0.5}},
            {-1, -1.5, -2},
            {1, 1.5, 2}},
        ShapeCase{"SCNSphere",
                  {{"sphereradius", 2.0}, {"spheresegmentCount", 24}},
                  {-2, -2, -2},
                  {2, 2, 2}},
        ShapeCase{"SCNCylinder",
                  {{"cylinderradius", 1.0}, {"cylinderheight", 4.0}},
                  {-1, -2, -1},
                  {1, 2, 1}},
        ShapeCase{"SCNCone",
                  {{"conetopRadius", 0.0}, {"conebottomRadius", 1.0}, {"coneheight", 2.0}},
                  {-1, -1, -1},
                  {1, 1, 1}},
        ShapeCase{"SCNCapsule",
                  {{"capsulecapRadius", 0.5}, {"capsuleheight", 3.0}},
                  {-0.5, -1.5, -0.5},
                  {0.5, 1.5, 0.5}},
        ShapeCase{"SCNTube",
                  {{"tubeinnerRadius", 0.5}, {"tubeouterRadius", 1.0}, {"tubeheight", 2.0}},
                  {-1, -1, -1},
                  {1, 1, 1}},
        ShapeCase{"SCNTorus",
                  {{"torusringRadius", 1.0}, {"toruspipeRadius", 0.25}},
                  {-1.25, -0.25, -1.25},
                  {1.25, 0.25, 1.25}},
        ShapeCase{
            "SCNPlane", {{"planewidth", 2.0}, {"planeheight", 3.0}}, {-1, -1.5, 0}, {1, 1.5, 0}},
        ShapeCase{"SCNPyramid",
                  {{"pyramidwidth", 1.0}, {"pyramidheight", 2.0}, {"pyramidlength", 3.0}},
                  {-0.5, 0, -1.5},
                  {0.5, 2, 1.5}},
        // Absent sizes take the shapes' defaults; a huge segment count is limited.
        ShapeCase{"SCNSphere",
                  {{"spheresegmentCount", std::int64_t{1} << 40}},
                  {-0.5, -0.5, -0.5},
                  {0.5, 0.5, 0.5}}),
    [](const auto& info) {
      // Strips the "SCN" prefix and appends the index, since SCNSphere appears twice and test
      // names must differ, as in Sphere1 and Sphere9.
      return std::string(info.param.className).substr(3) + std::to_string(info.index);
    });

// ---- Materials ----------------------------------------------------------------------------------

TEST(ScnArchiveGeometry, ClassesWithoutAMeshOfTheirOwnGiveOneWarningPerClass) {
  // Warnings are counted per distinct geometry object. Node c reuses title, so the two SCNText
  // warnings come from title and caption, and the first one is named by its "Title". The unnamed
  // floor is given by number instead; it is the third distinct geometry the nodes refer to. The
  // triangle mesh produces no warning.
  KeyedArchiveWriter archive(Form::keyedArchiver);
  const PlistUid title = archive.object("SCNText", {{"name", archive.value("Title")}});
  const PlistUid caption = archive.object("SCNText", {});
  const PlistUid floor = archive.object("SCNFloor", {});
  const PlistUid mesh =
      testing::archiveTriangleMesh(archive, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  const auto bytes = testing::archiveScene(
      archive, {testing::archiveNode(archive, "a", {{"geometry", title}}),
                testing::archiveNode(archive, "b", {{"geometry", caption}}),
                testing::archiveNode(archive, "c", {{"geometry", title}}),  // the same text again
                testing::archiveNode(archive, "d", {{"geometry", floor}}),
                testing::archiveNode(archive, "e", {{"geometry", mesh}})});
  const import::SceneFileLoad load = loadBytes(bytes);
  const std::vector<import::LoadWarning> expected{
      {"scn.geometry-unsupported", "SCNText geometries are not drawn (2, the first at \"Title\")."},
      {"scn.geometry-unsupported", "SCNFloor geometries are not drawn (1, at geometry 3)."},
  };
  // The whole list is compared, so the order and the count of warnings both matter: one per class,
  // in the order first met.
  EXPECT_EQ(load.warnings, expected);
}

// Each material slot is read from a different way of storing a value. Colours come as NSColor text
// components or as raw float data, numbers come as "float", and the numeric enum codes are mapped
// to the scene graph's modes.
TEST(ScnArchiveMaterials, ColoursNumbersAndSettingsReachTheMaterial) {
  KeyedArchiveWriter archive(Form::keyedArchiver);
  const auto property = [&](PlistDictionary fields) {
    return archive.object("SCNMaterialProperty", std::move(fields));
  };
  // NSRGB text lists three components, and the alpha comes back as 1.
  const std::string rgb = "0.25 0.5 0.75";
  // NSWhite text holds a grey level and an alpha, which come back as (0.4, 0.4, 0.4, 0.5).
  const std::string white = "0.4 0.5";
  // The codes map as follows: wrapS 2 to repeat, wrapT 4 to mirror, transparencyMode 1 to rgbZero,
  // blendMode 5 to replace and fillMode 1 to lines.
  const PlistUid material = archive.object(
      "SCNMaterial",
      {{"name", archive.value("paint")},
       {"lightingModelName", archive.value("SCNLightingModelPhysicallyBased")},
       {"diffuse",
        property({{"color", archive.object("NSColor", {{"NSRGB", std::vector<std::uint8_t>(
                                                                     rgb.begin(), rgb.end())}})},
                  {"wrapS", 2},
                  {"wrapT", 4},
                  {"mappingChannel", 1},
                  {"intensity", 0.5}})},
       {"emission",
        property({{"color",
                   archive.object("NSColor", {{"NSWhite", std::vector<std::uint8_t>(
                                                              white.begin(), white.end())}})}})},
       {"specular",
        property({{"color", archive.data(testing::floatBytes({0.1f, 0.2f, 0.3f, 1.0f}))}})},
       {"metalness", property({{"float", 0.75}})},
       {"roughness", property({{"float", 0.25}})},
       {"normal", property({{"color", testing::archiveColor(archive, 1, 1, 1)}})},
       {"transparency", 0.5},
       {"transparencyMode", 1},
       {"blendMode", 5},
       {"doubleSided", true},
       {"fillMode", 1},
       {"writesToDepthBuffer", false}});
  // A parametric box carries the material, so no mesh data needs writing.
  const PlistUid shape = archive.object("SCNBox", {{"materials", archive.array({material})}});
  const auto node = onlyChild(loadBytes(
      testing::archiveScene(archive, {testing::archiveNode(archive, "b", {{"geometry", shape}})})));
  ASSERT_TRUE(node && node->geometry());
  ASSERT_EQ(node->geometry()->materials().size(), 1u);
  const sg::Material& m = *node->geometry()->materials()[0];
  EXPECT_EQ(m.name, "paint");
  EXPECT_EQ(m.lightingModel, sg::LightingModel::physicallyBased);
  ASSERT_NE(m.diffuse.color(), nullptr);
  EXPECT_EQ(*m.diffuse.color(), (sg::Color{{0.25, 0.5, 0.75, 1.0}}));
  EXPECT_EQ(m.diffuse.wrapS, sg::WrapMode::repeat);
  EXPECT_EQ(m.diffuse.wrapT, sg::WrapMode::mirror);
  EXPECT_EQ(m.diffuse.mappingChannel, 1);
  EXPECT_EQ(m.diffuse.intensity, 0.5);
  ASSERT_NE(m.emission.color(), nullptr);
  EXPECT_EQ(*m.emission.color(), (sg::Color{{0.4, 0.4, 0.4, 0.5}}));
  ASSERT_NE(m.specular.color(), nullptr);
  // The specular colour went through float32 storage, so it is compared as a float.
  EXPECT_FLOAT_EQ(static_cast<float>(m.specular.color()->green), 0.2f);
  ASSERT_NE(m.metalness.number(), nullptr);
  EXPECT_EQ(*m.metalness.number(), 0.75);
  EXPECT_EQ(*m.roughness.number(), 0.25);
  // A colour in the normal slot is a placeholder, not a normal map.
  EXPECT_FALSE(m.normal.hasContents());
  EXPECT_EQ(m.transparency, 0.5);
  EXPECT_EQ(m.transparencyMode, sg::TransparencyMode::rgbZero);
  EXPECT_EQ(m.blendMode, sg::BlendMode::replace);
  EXPECT_TRUE(m.isDoubleSided);
  EXPECT_EQ(m.fillMode, sg::FillMode::lines);
  EXPECT_FALSE(m.writesToDepthBuffer);
}

// A 2×2 PNG whose every byte is 200 is written as wood.png into a temporary folder, and the scene
// is then loaded from a file in that same folder.
TEST(ScnArchiveMaterials, TexturesAreFoundByFileNameAndMissingOnesBecomeNotices) {
  testing::TemporaryTestDirectory folder;
  image::RgbaImage picture(2, 2);
  for (auto& byte : picture.pixels) {
    byte = 200;
  }
  const auto png = image::encodePng(picture);
  folder.writeFile("wood.png", std::string(png.begin(), png.end()));
  KeyedArchiveWriter archive(Form::sceneKeyedArchiver);
  // Each texture property is an image dictionary that holds only a path string.
  const auto image = [&](const std::string& path) {
    return archive.object("SCNMaterialProperty",
                          {{"image", archive.dictionary({{"path", archive.value(path)}})}});
  };
  // The absolute path is looked up by its file name in the model's folder.
  const PlistUid material = archive.object(
      "SCNMaterial",
      {{"diffuse", image("/Users/someone/Desktop/wood.png")}, {"emission", image("missing.png")}});
  const PlistUid shape = archive.object("SCNPlane", {{"materials", archive.array({material})}});
  testing::writeBytes(
      folder.path() / "model.scn",
      testing::archiveScene(archive, {testing::archiveNode(archive, "p", {{"geometry", shape}})}));
  // Loads from the path with default options, so the model's folder is the temporary directory.
  const import::SceneFileLoad load = loadScnScene(folder.path() / "model.scn", {});
  const auto node = onlyChild(load);
  ASSERT_TRUE(node && node->geometry());
  const sg::Material& m = *node->geometry()->materials()[0];
  ASSERT_NE(m.diffuse.image(), nullptr);
  ASSERT_TRUE(m.diffuse.image()->image);
  // A width of 2 shows the PNG's pixels were decoded, not just its path recorded.
  EXPECT_EQ(m.diffuse.image()->image->size().width, 2);
  // The stored path stays as archived, even though the file was found under another folder.
  EXPECT_EQ(m.diffuse.image()->sourcePath, "/Users/someone/Desktop/wood.png");
  ASSERT_NE(m.emission.image(), nullptr);
  // The missing texture still yields an image property, but one with no pixels, plus exactly one
  // notice naming the path as archived.
  EXPECT_FALSE(m.emission.image()->image);
  ASSERT_EQ(load.textureNotices.size(), 1u);
  EXPECT_EQ(load.textureNotices[0].texturePath, "missing.png");
}

// ---- Nodes --------------------------------------------------------------------------------------

TEST(ScnArchiveNodes, TransformsComposeFromTheirParts) {
  // Returns the zero matrix when the node did not load, so a failure shows as mismatched entries
  // rather than a crash.
  const auto transformOf = [](const std::function<PlistDictionary(KeyedArchiveWriter&)>& fields) {
    const auto node = loadNode(Form::keyedArchiver, fields);
    return node ? node->transform() : glm::dmat4(0.0);
  };
  // Writes a vector as a data blob of float32 values.
  const auto vector = [](KeyedArchiveWriter& a, std::vector<float> v) {
    return a.data(testing::floatBytes(v));
  };
  const glm::dmat4 quarterTurnY =
      glm::rotate(glm::dmat4(1.0), glm::radians(90.0), glm::dvec3(0, 1, 0));
  // Every case must give translate (1, 2, 3) × a quarter turn about y × uniform scale 2, in that
  // order.
  const glm::dmat4 expected = glm::translate(glm::dmat4(1.0), glm::dvec3(1, 2, 3)) * quarterTurnY *
                              glm::scale(glm::dmat4(1.0), glm::dvec3(2));
  // The quaternion for a quarter turn about y has sin 45° and cos 45° as its y and scalar parts;
  // both equal sqrt(0.5), so {0, s, 0, s} reads the same whichever end holds the scalar.
  const float s = std::sqrt(0.5f);
  const std::vector<std::pair<const char*, std::function<PlistDictionary(KeyedArchiveWriter&)>>>
      cases = {
          {"orientation",
           [&](auto& a) -> PlistDictionary {
             return {{"position", vector(a, {1, 2, 3})},
                     {"orientation", vector(a, {0, s, 0, s})},
                     {"scale", vector(a, {2, 2, 2})}};
           }},
          {"axis and angle",
           [&](auto& a) -> PlistDictionary {
             return {{"position", vector(a, {1, 2, 3})},
                     {"rotation", vector(a, {0, 1, 0, static_cast<float>(M_PI / 2)})},
                     {"scale", vector(a, {2, 2, 2})}};
           }},
          {"Euler angles",
           [&](auto& a) -> PlistDictionary {
             return {{"position", vector(a, {1, 2, 3})},
                     {"eulerAngles", vector(a, {0, static_cast<float>(M_PI / 2), 0})},
                     {"scale", vector(a, {2, 2, 2})}};
           }},
          {"matrix",
           [&](auto& a) -> PlistDictionary {
             // The 16 floats go in column by column, as glm's [column][row] indexing yields them.
             std::vector<float> m;
             for (int c = 0; c < 4; ++c) {
               for (int r = 0; r < 4; ++r) {
                 m.push_back(static_cast<float>(expected[c][r]));
               }
             }
             return {{"transform", vector(a, m)}};
           }},
      };
  for (const auto& [name, fields] : cases) {
    const glm::dmat4 actual = transformOf(fields);
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        // The values were stored as float32, so each entry is compared within 1e-5.
        EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5) << name << " [" << c << "][" << r << "]";
      }
    }
  }
}

TEST(ScnArchiveNodes, StateLightCameraAndUpAxisAreKept) {
  KeyedArchiveWriter archive(Form::sceneKeyedArchiver);
  const PlistUid light =
      archive.object("SCNLight", {{"type", archive.value("spot")},
                                  {"intensity", 500.0},
                                  {"color", testing::archiveColor(archive, 1, 0.5, 0)},
                                  {"spotOuterAngle", 30.0},
                                  {"castsShadow", true}});
  // The camera sets both a field of view and an orthographic scale; both must be kept, along with
  // the flag.
  const PlistUid camera = archive.object("SCNCamera", {{"fieldOfView", 40.0},
                                                       {"zNear", 0.5},
                                                       {"zFar", 500.0},
                                                       {"usesOrthographicProjection", true},
                                                       {"orthographicScale", 3.0}});
  const PlistUid lamp = testing::archiveNode(archive, "lamp", {{"light", light}, {"hidden", true}});
  const PlistUid eye = testing::archiveNode(
      archive, "eye",
      {{"camera", camera}, {"renderingOrder", 7}, {"categoryBitMask", 6}, {"castsShadow", false}});
  // The third argument adds scene-level fields; upAxis is stored as three floats and must come
  // back as +z.
  const auto load = loadBytes(testing::archiveScene(
      archive, {lamp, eye}, {{"upAxis", archive.data(testing::floatBytes({0, 0, 1}))}}));
  ASSERT_EQ(load.scene->rootNode()->children().size(), 2u);
  EXPECT_EQ(load.scene->upAxis(), glm::dvec3(0, 0, 1));
  const auto& lampNode = *load.scene->rootNode()->children()[0];
  const auto& eyeNode = *load.scene->rootNode()->children()[1];
  EXPECT_TRUE(lampNode.isHidden());
  ASSERT_TRUE(lampNode.light());
  EXPECT_EQ(lampNode.light()->type, sg::LightType::spot);
  EXPECT_EQ(lampNode.light()->intensity, 500.0);
  EXPECT_EQ(lampNode.light()->spotOuterAngle, 30.0);
  EXPECT_EQ(lampNode.light()->color, (sg::Color{{1.0, 0.5, 0.0, 1.0}}));
  EXPECT_TRUE(lampNode.light()->castsShadow);
  ASSERT_TRUE(eyeNode.camera());
  EXPECT_EQ(eyeNode.camera()->fieldOfView, 40.0);
  EXPECT_EQ(eyeNode.camera()->zNear, 0.5);
  EXPECT_EQ(eyeNode.camera()->zFar, 500.0);
  EXPECT_TRUE(eyeNode.camera()->usesOrthographicProjection);
  EXPECT_EQ(eyeNode.camera()->orthographicScale, 3.0);
  EXPECT_EQ(eyeNode.renderingOrder(), 7);
  // The category mask is read back as an unsigned value.
  EXPECT_EQ(eyeNode.categoryBitMask(), 6u);
  EXPECT_FALSE(eyeNode.castsShadow());
}

// Both nodes refer to the same archived box and material. The inner node's material is faded by
// its parent's opacity, 0.8 × 0.5 = 0.4, while the plain node must still see 0.8, so the fade
// cannot change the shared material.
TEST(ScnArchiveNodes, OpacityFadesTheMaterialsBelowWithoutTouchingSharedOnes) {
  KeyedArchiveWriter archive(Form::keyedArchiver);
  const PlistUid material = archive.object("SCNMaterial", {{"transparency", 0.8}});
  const PlistUid shape = archive.object("SCNBox", {{"materials", archive.array({material})}});
  const PlistUid faded =
      testing::archiveNode(archive, "faded", {{"opacity", 0.5}},
                           {testing::archiveNode(archive, "inner", {{"geometry", shape}})});
  const PlistUid plain = testing::archiveNode(archive, "plain", {{"geometry", shape}});
  const auto load = loadBytes(testing::archiveScene(archive, {faded, plain}));
  // The second argument true searches below the direct children, since inner sits under faded.
  const auto inner = load.scene->rootNode()->childNode("inner", true);
  const auto solid = load.scene->rootNode()->childNode("plain", true);
  ASSERT_TRUE(inner && solid && inner->geometry() && solid->geometry());
  EXPECT_DOUBLE_EQ(inner->geometry()->materials()[0]->transparency, 0.4);
  EXPECT_DOUBLE_EQ(solid->geometry()->materials()[0]->transparency, 0.8);
}

// The skinner refers to nodes by UID, and the loaded skinner must point at the very nodes placed
// in the graph. Bones are held weakly, so they are checked through lock().
TEST(ScnArchiveNodes, SkinnerMorpherAndAnimationsAreVisibleOnTheNodes) {
  KeyedArchiveWriter archive(Form::keyedArchiver);
  const PlistUid bone = testing::archiveNode(archive, "bone", {});
  const PlistUid skeleton = testing::archiveNode(archive, "skeleton", {}, {bone});
  const PlistUid skinner =
      archive.object("SCNSkinner", {{"bones", archive.array({bone})}, {"skeleton", skeleton}});
  const PlistUid target = archive.object("SCNSphere", {});
  const PlistUid morpher = archive.object(
      "SCNMorpher",
      {{"targets", archive.array({target})}, {"weights", archive.array({archive.value(0.25)})}});
  // The animation is stored under its key in a dictionary, with the keys listed separately; its
  // duration comes from the group's stored duration.
  const PlistUid animation = archive.object("CAAnimationGroup", {{"duration", 2.5}});
  const PlistUid body =
      testing::archiveNode(archive, "body",
                           {{"skinner", skinner},
                            {"morpher", morpher},
                            {"animation-keys", archive.array({archive.value("walk")})},
                            {"animations", archive.dictionary({{"walk", animation}})}});
  // The skeleton node, with the bone under it, is placed in the scene beside body.
  const auto load = loadBytes(testing::archiveScene(archive, {skeleton, body}));
  const auto bodyNode = load.scene->rootNode()->childNode("body", true);
  ASSERT_TRUE(bodyNode && bodyNode->skinner() && bodyNode->morpher());
  EXPECT_EQ(bodyNode->skinner()->skeleton(), load.scene->rootNode()->childNode("skeleton", true));
  ASSERT_EQ(bodyNode->skinner()->bones.size(), 1u);
  EXPECT_EQ(bodyNode->skinner()->bones[0].lock(), load.scene->rootNode()->childNode("bone", true));
  ASSERT_EQ(bodyNode->morpher()->targets.size(), 1u);
  EXPECT_EQ(bodyNode->morpher()->weights, std::vector<double>{0.25});
  EXPECT_EQ(bodyNode->animationKeys(), std::vector<std::string>{"walk"});
  EXPECT_EQ(bodyNode->animationDuration("walk"), 2.5);
}

// ---- Reference nodes ----------------------------------------------------------------------------

std::vector<std::uint8_t> referringArchive(const std::vector<std::string>& references, Form form) {
  // Each reference string becomes an NSURL whose NS.base is UID 0, the "$null" object, with the
  // string as NS.relative. The reference nodes are named "ref " + the string and have no children
  // of their own.
  KeyedArchiveWriter archive(form);
  std::vector<PlistUid> nodes;
  for (const std::string& reference : references) {
    const PlistUid url = archive.object(
        "NSURL", {{"NS.base", PlistUid{0}}, {"NS.relative", archive.value(reference)}});
    nodes.push_back(testing::archiveNode(archive, "ref " + reference, {{"referenceURL", url}}, {},
                                         "SCNReferenceNode"));
  }
  return testing::archiveScene(archive, nodes);
}

// The layout is outside.scn in the temporary root, and cube.scn, a.scn, b.scn and main.scn inside
// model/. main.scn refers to eight targets, and the import directory is the model folder.
TEST(ScnArchiveReferences, FilesInsideAreLoadedOthersAreSkippedWithANotice) {
  testing::TemporaryTestDirectory folder;
  testing::writeBytes(folder.path() / "outside.scn", testing::scnCubeArchive(Form::keyedArchiver));
  folder.makeFolder("model");
  testing::writeBytes(folder.path() / "model" / "cube.scn",
                      testing::scnCubeArchive(Form::keyedArchiver));
  // a.scn and b.scn refer to each other.
  testing::writeBytes(folder.path() / "model" / "a.scn",
                      referringArchive({"b.scn"}, Form::sceneKeyedArchiver));
  testing::writeBytes(folder.path() / "model" / "b.scn",
                      referringArchive({"a.scn"}, Form::sceneKeyedArchiver));
  testing::writeBytes(folder.path() / "model" / "main.scn",
                      referringArchive({"cube.scn", "../outside.scn", "/etc/outside.scn",
                                        "file:///tmp/outside.scn", "a.scn", "absent.scn",
                                        "art.scnassets/cube.scn", "file:///elsewhere/cube.scn"},
                                       Form::keyedArchiver));
  // Loads from the path, so references resolve against the model folder.
  const import::SceneFileLoad load = loadScnScene(folder.path() / "model" / "main.scn", {});
  const auto child = [&](const std::string& name) {
    // false restricts the lookup to the root's direct children, which are the eight reference
    // nodes.
    return load.scene->rootNode()->childNode(name, false);
  };
  // Found at its path, or by its file name inside the model's folder when the path leads
  // nowhere there.
  for (const char* found :
       {"ref cube.scn", "ref art.scnassets/cube.scn", "ref file:///elsewhere/cube.scn"}) {
    ASSERT_TRUE(child(found)) << found;
    ASSERT_EQ(child(found)->children().size(), 1u) << found;
    EXPECT_EQ(child(found)->children()[0]->name(), "cube") << found;
  }
  // ../outside.scn really exists, but it lies outside the import directory, so it is left empty.
  EXPECT_TRUE(child("ref ../outside.scn")->children().empty());
  EXPECT_TRUE(child("ref /etc/outside.scn")->children().empty());
  EXPECT_TRUE(child("ref file:///tmp/outside.scn")->children().empty());
  // a.scn loads, with b.scn in it, whose reference back to a.scn is left empty.
  const auto a = child("ref a.scn");
  ASSERT_TRUE(a);
  // a holds a.scn's scene, whose "ref b.scn" holds b.scn's scene, whose "ref a.scn" is found here
  // by the recursive search.
  const auto b = a->childNode("ref a.scn", true);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->children().empty());
  const std::string notices = ::testing::PrintToString(load.notices);
  // Five notices, one for each reference left empty: the three outside ones, absent.scn, and the
  // cycle's back reference.
  EXPECT_EQ(load.notices.size(), 5u) << notices;
  // PrintToString escapes the quotes inside strings, hence the \\\" in the expected text.
  EXPECT_THAT(notices, ::testing::HasSubstr("\\\"ref ../outside.scn\\\" was left empty: its file "
                                            "../outside.scn was not found in the import directory "
                                            "(the folder that holds it can be given with "
                                            "--asset-dir)"));
  EXPECT_THAT(notices, ::testing::HasSubstr("a cycle of references"));
  EXPECT_THAT(notices, ::testing::HasSubstr("absent.scn was not found"));
}

// ---- Damaged archives ---------------------------------------------------------------------------

struct DamageCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> bytes;
  const char* problem;
};

class DamagedArchives : public ::testing::TestWithParam<DamageCase> {};

// Only ScnLoadError is caught; any other exception escapes and fails the test. A load that
// succeeds reaches FAIL.
TEST_P(DamagedArchives, FailWithAClearError) {
  const DamageCase& c = GetParam();
  try {
    loadBytes(c.bytes());
    FAIL() << "loaded a damaged archive";
  } catch (const ScnLoadError& error) {
    // Each description starts with the file name that loadBytes passes, and then names the
    // problem.
    EXPECT_THAT(error.description(),
                ::testing::StartsWith("The scene archive test.scn could not be read: "));
    EXPECT_THAT(error.description(), ::testing::HasSubstr(c.problem));
  }
}

std::vector<std::uint8_t> cube() {
  return testing::scnCubeArchive(Form::keyedArchiver);
}

// The cube archive with the trailer field at `offsetFromEnd` (8 bytes, big-endian) replaced.
std::vector<std::uint8_t> withTrailerField(std::size_t offsetFromEnd, std::uint64_t value) {
  auto bytes = cube();
  for (int i = 0; i < 8; ++i) {
    bytes[bytes.size() - offsetFromEnd + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(value >> (8 * (7 - i)));
  }
  return bytes;
}

// Wraps one geometry built by the callback into a one-node scene, node "n", in the SCN form.
std::vector<std::uint8_t> archiveWith(
    const std::function<PlistUid(KeyedArchiveWriter&)>& geometry) {
  KeyedArchiveWriter archive(Form::sceneKeyedArchiver);
  const PlistUid g = geometry(archive);
  return testing::archiveScene(archive, {testing::archiveNode(archive, "n", {{"geometry", g}})});
}

INSTANTIATE_TEST_SUITE_P(
    ScnArchive, DamagedArchives,
    ::testing::Values(
        DamageCase{"Empty", [] { return std::vector<std::uint8_t>(); },
                   "not a binary property list"},
        DamageCase{"OtherFormat",
                   [] {
                     // Text padded past the size of a plist header plus trailer, so that its
                     // length alone does not set it apart; it must be rejected with the same
                     // message as empty input.
                     const std::string t = "solid cube\nendsolid\n" + std::string(40, ' ');
                     return std::vector<std::uint8_t>(t.begin(), t.end());
                   },
                   "not a binary property list"},
        DamageCase{"TruncatedByOneByte",
                   [] {
                     // Dropping the last byte shifts the whole trailer by one.
                     auto b = cube();
                     b.pop_back();
                     return b;
                   },
                   "property list"},
        DamageCase{"TruncatedToHalf",
                   [] {
                     auto b = cube();
                     b.resize(b.size() / 2);
                     return b;
                   },
                   "property list"},
        DamageCase{"OffsetTableBeyondTheEnd", [] { return withTrailerField(8, 1u << 30); },
                   "offset table"},
        DamageCase{"HugeObjectCount", [] { return withTrailerField(24, std::uint64_t{1} << 62); },
                   "offset table"},
        DamageCase{"TopObjectOutOfRange", [] { return withTrailerField(16, 1u << 20); },
                   "no valid top object"},
        DamageCase{"OffsetIntoTheHeader",
                   [] {
                     auto b = cube();
                     // Takes the offset table's position from the low two bytes of its 8-byte
                     // big-endian trailer field, which is enough while the cube archive stays
                     // below 64 KiB.
                     const std::size_t table = b[b.size() - 1] | (b[b.size() - 2] << 8);
                     // The first offset entry points at byte 2, inside the header.
                     const std::size_t size = b[b.size() - 26];
                     for (std::size_t i = 0; i < size; ++i) {
                       // Overwrites entry 0 with size bytes that are all zero except the last,
                       // which is 2, giving the value 2 in big-endian.
                       b[table + i] = i + 1 == size ? 2 : 0;
                     }
                     return b;
                   },
                   "offset outside the object area"},
        DamageCase{"HugeArrayCount",
                   [] {
                     // An array whose length field claims 2^40 members.
                     std::vector<std::uint8_t> b = {'b',  'p', 'l', 'i', 's', 't', '0', '0', 0xAF,
                                                    0x13, 0,   0,   1,   0,   0,   0,   0,   0};
                     // The offset table starts right after the object bytes, and its position is
                     // stored as the trailer's final byte.
                     const std::uint8_t table = static_cast<std::uint8_t>(b.size());
                     b.push_back(8);
                     // Six unused trailer bytes, and the 26 inserted after them, complete the
                     // 32-byte trailer.
                     for (int i = 0; i < 6; ++i)
                       b.push_back(0);
                     b.insert(b.end(), {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, table});
                     return b;
                   },
                   "larger than the file"},
        DamageCase{"NotAKeyedArchive",
                   [] {
                     // A valid plist that lacks the keyed-archive structure.
                     return testing::writeBinaryPlist(testing::PlistDictionary{{"a", 1}});
                   },
                   "not a keyed archive"},
        DamageCase{"NoScene",
                   [] {
                     KeyedArchiveWriter archive(Form::keyedArchiver);
                     // The top object is an NSArray, not a scene.
                     return archive.finish(archive.object("NSArray", {}));
                   },
                   "holds no scene"},
        DamageCase{"ReferenceBeyondTheObjects",
                   [] {
                     KeyedArchiveWriter archive(Form::keyedArchiver);
                     // The top UID 999 points past every object the writer produced.
                     return archive.finish(PlistUid{999});
                   },
                   "archive has only"},
        DamageCase{"NodeCycle",
                   [] {
                     KeyedArchiveWriter archive(Form::keyedArchiver);
                     // The node comes after "$null", the array's class, the array and its own
                     // class, and lists itself as its child.
                     const PlistUid self{4};
                     const PlistUid children = archive.array({self});
                     const PlistUid node = archive.object("SCNNode", {{"childNodes", children}});
                     // Checks the guessed UID, so that a change in the writer's numbering fails
                     // here rather than producing an archive with no cycle.
                     EXPECT_EQ(node.value, self.value);
                     return testing::archiveScene(archive, {node});
                   },
                   "cycle"},
        DamageCase{
            "SourceLongerThanItsData",
            [] {
              // Three floats make one default vector, but the source states 2, which needs 24
              // bytes of the 12 present.
              return archiveWith([](KeyedArchiveWriter& a) {
                const PlistUid s = a.object(
                    "SCNGeometrySource",
                    {{"data", a.data(testing::floatBytes({0, 0, 0}))}, {"vectorCount", 2}});
                return a.object("SCNGeometry", {{"kGeometrySourceSemanticVertex", a.array({s})}});
              });
            },
            "reaches past the end"},
        DamageCase{
            "HugeVectorCount",
            [] {
              return archiveWith([](KeyedArchiveWriter& a) {
                const PlistUid s =
                    a.object("SCNGeometrySource", {{"data", a.data(testing::floatBytes({0, 0, 0}))},
                                                   {"vectorCount", std::int64_t{1} << 60}});
                return a.object("SCNGeometry", {{"kGeometrySourceSemanticVertex", a.array({s})}});
              });
            },
            "states 1152921504606846976 vectors"},
        DamageCase{
            "IndexPastTheVertices",
            [] {
              return archiveWith([](KeyedArchiveWriter& a) {
                // Index 3 with three vertices, whose valid indices are 0 to 2.
                return testing::archiveTriangleMesh(a, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3});
              });
            },
            "uses vertex 3, but its sources hold 3 vertices"},
        DamageCase{"HugePrimitiveCount",
                   [] {
                     return archiveWith([](KeyedArchiveWriter& a) {
                       // Six bytes hold three 2-byte indices, far too few for the 2^40 primitives
                       // stated.
                       const PlistUid e = a.object("SCNGeometryElement",
                                                   {{"elementData", a.data({0, 0, 1, 0, 2, 0})},
                                                    {"primitiveCount", std::int64_t{1} << 40},
                                                    {"bytesPerIndex", 2}});
                       return a.object("SCNGeometry", {{"elements", a.array({e})}});
                     });
                   },
                   "too few for its primitives"},
        DamageCase{"UnknownIndexSize",
                   [] {
                     return archiveWith([](KeyedArchiveWriter& a) {
                       // 3-byte indices are not a supported width, and the message must name the
                       // size.
                       const PlistUid e =
                           a.object("SCNGeometryElement",
                                    {{"elementData", a.data({0, 0, 0})}, {"bytesPerIndex", 3}});
                       return a.object("SCNGeometry", {{"elements", a.array({e})}});
                     });
                   },
                   "indices of 3 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanel::import::scn
