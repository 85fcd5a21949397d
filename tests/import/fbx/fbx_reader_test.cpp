// The FBX reader on small documents written by the fixture writer: element numbering, both
// encodings, layer mapping modes, triangulation, transforms, axes, animation and skinning.
#include "import/fbx/fbx_load_error.h"
#include "import/fbx/fbx_loader.h"
#include "import/fbx/mesh_processing.h"
#include "import/fbx/scene_evaluation.h"
#include "support/fbx_fixture_writer.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace orvanel::import::fbx {
namespace {

using testing::fbxProperty;
using testing::FbxRecord;
using testing::FbxSceneFixture;

// Writes the fixture as ASCII text and hands its bytes to loadMemory as a span. The string stays
// alive until loadMemory returns, so the span never outlives its storage. The Scene comes back by
// value.
Scene loadAscii(const FbxSceneFixture& fixture) {
  const std::string text = fixture.ascii();
  return loadMemory(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Linear search through scene.nodes that returns the first node with this name, so with duplicate
// names the earliest node wins. It throws instead of returning a sentinel, so a missing node fails
// the test before anything can be dereferenced.
const Node& nodeNamed(const Scene& scene, const std::string& name) {
  for (const Node& node : scene.nodes) {
    if (node.name == name) {
      return node;
    }
  }
  throw std::runtime_error("no node " + name);
}

// Compares the three components one at a time against an absolute tolerance of 1e-9 and tags each
// failure with its index, so a failure shows which axis is off.
void expectNear(const glm::dvec3& actual, const glm::dvec3& expected) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-9) << "component " << i;
  }
}

// Element ids follow the order in which objects were added, after the root. The root is 0, the
// material 1, Parent 2, Child 3 and its geometry 4, so elementCount is 5: the root plus four
// objects.
TEST(FbxReader, NumbersElementsInObjectsOrderAfterTheRoot) {
  FbxSceneFixture fixture;
  fixture.addMaterial("First");                      // element 1
  const auto parent = fixture.addModel("Parent");    // element 2
  fixture.addTriangleModel("Child", "Tri", parent);  // model 3, geometry 4
  const Scene scene = loadAscii(fixture);
  EXPECT_EQ(scene.nodes[scene.rootNode].elementId, 0u);
  EXPECT_EQ(scene.elementCount, 5u);
  EXPECT_EQ(nodeNamed(scene, "Parent").elementId, 2u);
  const Node& child = nodeNamed(scene, "Child");
  EXPECT_EQ(child.elementId, 3u);
  // ASSERT rather than EXPECT, because the next lines dereference the optional mesh index.
  ASSERT_TRUE(child.mesh);
  EXPECT_EQ(scene.meshes[*child.mesh].elementId, 4u);
  EXPECT_EQ(scene.meshes[*child.mesh].name, "Tri");
  EXPECT_EQ(scene.nodes[*child.parent].name, "Parent");
  EXPECT_EQ(scene.materials[0].elementId, 1u);
}

// One fixture is written three ways: ASCII, binary 7400 and binary 7500. Every check in the loop
// must hold for each encoding, so any difference between the readers shows up as a failure for
// that encoding.
TEST(FbxReader, BinaryAndAsciiEncodingsReadTheSame) {
  FbxSceneFixture fixture;
  const auto model = fixture.addModel(
      "Quad", "Mesh", 0, {fbxProperty("Lcl Translation", "Lcl Translation", {1.0, 2.0, 3.0}, "A")});
  std::vector<double> vertices;
  std::vector<std::int32_t> polygons;
  // Each pass adds three control points and one triangle closed by a negated index. ~(3i+2) equals
  // -(3i+3), which marks the polygon's last corner. A hundred passes give 300 points, 100 faces
  // and 300 indices.
  for (int i = 0; i < 100; ++i) {  // large enough to be compressed in binary
    vertices.insert(vertices.end(),
                    {double(i), 0.0, 0.0, double(i), 1.0, 0.0, double(i), 1.0, 1.0});
    polygons.insert(polygons.end(), {3 * i, 3 * i + 1, ~(3 * i + 2)});
  }
  // An index past the last control point takes the last one; the array's end closes a polygon.
  polygons.insert(polygons.end(), {0, 5000, ~7, 1, 2, 3});
  fixture.connect(fixture.addMesh("Strip", vertices, polygons), model);
  const std::string ascii = fixture.ascii();
  const std::vector<std::vector<std::uint8_t>> encodings = {
      std::vector<std::uint8_t>(ascii.begin(), ascii.end()), fixture.binary(7400),
      fixture.binary(7500)};
  for (const auto& bytes : encodings) {
    const Scene scene = loadMemory(bytes);
    const Node& node = nodeNamed(scene, "Quad");
    expectNear(glm::dvec3(node.nodeToWorld[3]), {1, 2, 3});
    const Mesh& mesh = scene.meshes[*node.mesh];
    // 300 control points and 102 faces. The loop makes 100 faces and the tail adds two more, each
    // with three corners, so each face is one triangle.
    ASSERT_EQ(mesh.vertices().size(), 300u);
    EXPECT_EQ(mesh.faces.size(), 102u);
    EXPECT_EQ(mesh.numTriangles, 102u);
    expectNear(mesh.vertices()[299], {99, 1, 1});
    ASSERT_EQ(mesh.vertexIndices().size(), 306u);
    // The last nine indices are 297, 298 and 299 from the loop's final triangle, then 0, 299 and
    // 7, where 5000 is clamped to the last point 299, then 1, 2 and 3, which the end of the array
    // closes.
    EXPECT_EQ(
        std::vector<std::uint32_t>(mesh.vertexIndices().begin() + 297, mesh.vertexIndices().end()),
        (std::vector<std::uint32_t>{297, 298, 299, 0, 299, 7, 1, 2, 3}));
    // The fixture gives no normal layer, so the normals must have been generated.
    EXPECT_TRUE(mesh.vertexNormal.exists);  // generated
  }
}

// One layer mapping case. mapping and reference are written as the layer's MappingInformationType
// and ReferenceInformationType strings. normals is a flat list of xyz triples, and index is an
// optional NormalsIndex array.
struct MappingCase {
  const char* mapping;
  const char* reference;
  std::vector<double> normals;
  std::vector<std::int32_t> index;
  // Expected normal x component at each of the quad+triangle's 7 corners.
  std::vector<double> expectedX;
};

// Parameterised fixture: each MappingCase below runs ResolvesPerCornerValues once.
class FbxLayerMapping : public ::testing::TestWithParam<MappingCase> {};

// Builds a single normal layer from the case, loads it, and checks the x component at each corner.
// The x values are chosen so that each one shows which source normal a corner resolved to.
TEST_P(FbxLayerMapping, ResolvesPerCornerValues) {
  const MappingCase& c = GetParam();
  FbxSceneFixture fixture;
  const auto model = fixture.addModel("M", "Mesh");
  FbxRecord layer{"LayerElementNormal", {std::int64_t{0}}, {}};
  layer.add("MappingInformationType", {std::string(c.mapping)});
  layer.add("ReferenceInformationType", {std::string(c.reference)});
  layer.add("Normals", {c.normals});
  // NormalsIndex is written only when the case has indices, so the Direct cases carry no index
  // array at all.
  if (!c.index.empty()) {
    layer.add("NormalsIndex", {c.index});
  }
  // Quad 0-1-2-3 and triangle 1-4-2 over five control points.
  fixture.connect(fixture.addMesh("M", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0},
                                  {0, 1, 2, ~3, 1, 4, ~2}, {layer}),
                  model);
  const Scene scene = loadAscii(fixture);
  const Mesh& mesh = scene.meshes[0];
  // The layer came from the file, so normals must exist and must not be flagged as generated.
  ASSERT_TRUE(mesh.vertexNormal.exists);
  EXPECT_FALSE(mesh.normalsGenerated);
  // Corners 0 to 3 belong to the quad, over control points 0 to 3. Corners 4 to 6 belong to the
  // triangle, over control points 1, 4 and 2. That makes seven corner indices.
  ASSERT_EQ(mesh.vertexNormal.indices.size(), c.expectedX.size());
  for (std::size_t corner = 0; corner < c.expectedX.size(); ++corner) {
    EXPECT_DOUBLE_EQ(mesh.vertexNormal[corner].x, c.expectedX[corner]) << corner;
  }
}

// ByVertice reads control point values, so the triangle's corners repeat points 1 and 2, giving x
// 0,1,2,3,1,4,2. ByControlPoint with the index 0,1,0,1,1 gives points 0 to 4 the x values
// 5,6,5,6,6, so the corners read 5,6,5,6,6,6,5. ByPolygon gives x 3 to every quad corner and x 4
// to every triangle corner. AllSame spreads its single normal over all seven corners.
INSTANTIATE_TEST_SUITE_P(
    MappingModes, FbxLayerMapping,
    ::testing::Values(
        MappingCase{"ByPolygonVertex",
                    "Direct",
                    {0, 0, 1, 1, 0, 1, 2, 0, 1, 3, 0, 1, 4, 0, 1, 5, 0, 1, 6, 0, 1},
                    {},
                    {0, 1, 2, 3, 4, 5, 6}},
        MappingCase{"ByPolygonVertex",
                    "IndexToDirect",
                    {7, 0, 1, 8, 0, 1},
                    {1, 0, 1, 0, 1, 1, 9},
                    {8, 7, 8, 7, 8, 8, 8}},  // index 9 is out of range: clamped to the last value
        MappingCase{"ByVertice",
                    "Direct",
                    {0, 0, 1, 1, 0, 1, 2, 0, 1, 3, 0, 1, 4, 0, 1},
                    {},
                    {0, 1, 2, 3, 1, 4, 2}},
        MappingCase{"ByControlPoint",
                    "IndexToDirect",
                    {5, 0, 1, 6, 0, 1},
                    {0, 1, 0, 1, 1},
                    {5, 6, 5, 6, 6, 6, 5}},
        MappingCase{"ByPolygon", "Direct", {3, 0, 1, 4, 0, 1}, {}, {3, 3, 3, 3, 4, 4, 4}},
        MappingCase{"AllSame", "Direct", {9, 0, 1}, {}, {9, 9, 9, 9, 9, 9, 9}}),
    [](const ::testing::TestParamInfo<MappingCase>& info) {
      // Joins mapping and reference into the test name. The six pairs differ, and each name uses
      // only letters, as gtest requires.
      return std::string(info.param.mapping) + info.param.reference;
    });

// A folded quad pair (two faces at a right angle sharing the edge 1-2) without normals, or with
// the given per-corner normal layer.
Scene foldedFaces(std::vector<FbxRecord> layers) {
  // Quad 0-1-2-3 lies in the plane z=0 and winds counterclockwise about +Z, so its face normal is
  // +Z. Quad 1-4-5-2 lies in the plane x=1, and the cross product of its edges (0,0,-1) and
  // (0,1,0) is +X. Corners 0 to 3 are the first face and corners 4 to 7 the second.
  FbxSceneFixture fixture;
  const auto model = fixture.addModel("M", "Mesh");
  fixture.connect(fixture.addMesh("M", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, -1, 1, 1, -1},
                                  {0, 1, 2, ~3, 1, 4, 5, ~2}, std::move(layers)),
                  model);
  return loadAscii(fixture);
}

TEST(FbxReader, GeneratesFlatNormalsWhereNormalsAreMissingOrHaveNoDirection) {
  // No normals at all: every corner takes its face's normal, so the shared edge stays sharp.
  const Scene generated = foldedFaces({});
  const Mesh& mesh = generated.meshes[0];
  ASSERT_TRUE(mesh.vertexNormal.exists);
  // No layer was given, so the mesh must report that its normals were generated.
  EXPECT_TRUE(mesh.normalsGenerated);
  for (std::size_t corner = 0; corner < 4; ++corner) {
    expectNear(mesh.vertexNormal[corner], {0, 0, 1});
    expectNear(mesh.vertexNormal[corner + 4], {1, 0, 0});
  }
  // Zero-length normals count as missing; stated ones stay.
  FbxRecord layer{"LayerElementNormal", {std::int64_t{0}}, {}};
  layer.add("MappingInformationType", {std::string("ByPolygonVertex")});
  layer.add("ReferenceInformationType", {std::string("Direct")});
  // 24 zeros, one xyz per corner for eight corners. Only corner 0 gets a direction, (0,0,-1). The
  // other seven have zero length, so they must be replaced by their face normals, while corner 0
  // keeps its stated -Z even though that opposes its face.
  std::vector<double> normals(8 * 3, 0.0);
  normals[2] = -1.0;  // corner 0 points along -Z
  layer.add("Normals", {normals});
  const Scene repaired = foldedFaces({layer});
  const Mesh& stated = repaired.meshes[0];
  expectNear(stated.vertexNormal[0], {0, 0, -1});
  for (std::size_t corner = 1; corner < 4; ++corner) {
    expectNear(stated.vertexNormal[corner], {0, 0, 1});
  }
  for (std::size_t corner = 4; corner < 8; ++corner) {
    expectNear(stated.vertexNormal[corner], {1, 0, 0});
  }
}

// One Definitions entry: the property templates of `objectType`, by template name.
FbxRecord templatesFor(const std::string& objectType,
                       std::vector<std::pair<std::string, std::vector<FbxRecord>>> templates) {
  // Builds one Definitions child for objectType. Each template name gets its own PropertyTemplate
  // entry holding those properties inside a Properties70 record.
  FbxRecord type{"ObjectType", {objectType}, {}};
  for (auto& [name, properties] : templates) {
    type.add("PropertyTemplate", {name}).add(FbxRecord{"Properties70", {}, std::move(properties)});
  }
  return type;
}

// Values a node states win over its class template. Values it leaves out come from the template
// that matches its class. Lights and cameras share the NodeAttribute type but must use separate
// templates, and a material's ShadingModel picks between the Lambert and Phong templates.
TEST(FbxReader, PropertiesNotStatedOnAnObjectComeFromItsClassTemplate) {
  FbxSceneFixture fixture;
  const auto model = fixture.addModel(
      "Node", "Mesh", 0, {fbxProperty("Lcl Translation", "Lcl Translation", {1.0, 0.0, 0.0}, "A")});
  fixture.connect(fixture.addObject("NodeAttribute", "Lamp", "Light"), model);
  const auto camera = fixture.addModel("Eye", "Camera");
  fixture.connect(fixture.addObject("NodeAttribute", "Eye", "Camera",
                                    {fbxProperty("NearPlane", "double", {0.5})}),
                  camera);
  // As Blender writes it: the material states only a white TransparentColor.
  fixture.connect(
      fixture.addObject("Material", "Mat", "",
                        {fbxProperty("TransparentColor", "Color", {1.0, 1.0, 1.0}, "A")},
                        {FbxRecord{"ShadingModel", {std::string("phong")}, {}}}),
      model);
  fixture.addTexture("Tex", "a.png", "a.png");
  // document() is used instead of ascii() because a Definitions record must be spliced into the
  // raw top-level records before writing.
  std::vector<FbxRecord> document = fixture.document();
  FbxRecord definitions{"Definitions", {}, {}};
  definitions.add(templatesFor(
      "Model", {{"FbxNode",
                 {fbxProperty("Lcl Translation", "Lcl Translation", {9.0, 9.0, 9.0}, "A"),
                  fbxProperty("Lcl Scaling", "Lcl Scaling", {2.0, 2.0, 2.0}, "A"),
                  fbxProperty("Visibility", "Visibility", {0.0}, "A")}}}));
  // Camera first: a light must not take the camera's colour.
  definitions.add(templatesFor(
      "NodeAttribute",
      {{"FbxCamera",
        {fbxProperty("Color", "Color", {0.0, 0.0, 1.0}, "A"),
         fbxProperty("NearPlane", "double", {7.0}), fbxProperty("FarPlane", "double", {300.0})}},
       {"FbxLight",
        {fbxProperty("Color", "Color", {1.0, 0.5, 0.25}, "A"),
         fbxProperty("Intensity", "Number", {50.0}, "A")}}}));
  // The shading model picks the template when the file has both.
  definitions.add(templatesFor(
      "Material", {{"FbxSurfaceLambert", {fbxProperty("Opacity", "Number", {0.0}, "A")}},
                   {"FbxSurfacePhong",
                    {fbxProperty("DiffuseColor", "Color", {0.8, 0.8, 0.8}, "A"),
                     fbxProperty("TransparentColor", "Color", {0.0, 0.0, 0.0}, "A"),
                     fbxProperty("TransparencyFactor", "Number", {0.0}, "A"),
                     fbxProperty("Opacity", "Number", {1.0}, "A")}}}));
  definitions.add(
      templatesFor("Texture", {{"FbxFileTexture",
                                {fbxProperty("WrapModeU", "enum", {std::int64_t{1}}),
                                 fbxProperty("UVSet", "KString", {std::string("UV2")})}}}));
  // Places Definitions at index 2 among the fixture's top-level records, and writeAsciiFbx then
  // serialises the edited list by hand.
  document.insert(document.begin() + 2, std::move(definitions));
  const std::string text = testing::writeAsciiFbx(document);
  const Scene scene =
      loadMemory(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));

  const Node& node = nodeNamed(scene, "Node");
  expectNear(glm::dvec3(node.nodeToWorld[3]), {1, 0, 0});  // stated on the node
  // The template's scaling of 2 appears in the x basis column. The template translation of 9,9,9
  // does not appear, because the node states its own.
  expectNear(glm::dvec3(node.nodeToWorld[0]), {2, 0, 0});  // from the template
  EXPECT_FALSE(node.visible);
  ASSERT_EQ(scene.lights.size(), 1u);
  // The light states nothing, so its colour comes from FbxLight and not from FbxCamera's blue,
  // which is defined first.
  expectNear(scene.lights[0].color, {1.0, 0.5, 0.25});
  // The template intensity of 50 is read as 0.5, so the file's value is divided by 100.
  EXPECT_DOUBLE_EQ(scene.lights[0].intensity, 0.5);
  ASSERT_EQ(scene.cameras.size(), 1u);
  // The camera states NearPlane 0.5, which overrides the template's 7, while FarPlane 300 comes
  // only from the template.
  EXPECT_DOUBLE_EQ(scene.cameras[0].nearPlane, 0.5);
  EXPECT_DOUBLE_EQ(scene.cameras[0].farPlane, 300.0);
  const Material& material = scene.materials.at(0);
  EXPECT_EQ(material.fbx.diffuseColor.value, glm::dvec4(0.8, 0.8, 0.8, 1.0));
  // The stated white transparent colour beats the Phong template's black, and alpha 1 is appended
  // to the RGB triple.
  EXPECT_EQ(material.fbx.transparencyColor.value, glm::dvec4(1.0, 1.0, 1.0, 1.0));
  ASSERT_TRUE(material.fbx.transparencyFactor.hasValue);
  EXPECT_EQ(material.fbx.transparencyFactor.value.x, 0.0);
  ASSERT_TRUE(material.pbr.opacity.hasValue);
  // Opacity is 1 from FbxSurfacePhong, not 0 from FbxSurfaceLambert, because the material's
  // shading model is phong.
  EXPECT_EQ(material.pbr.opacity.value.x, 1.0);
  const Texture& texture = scene.textures.at(0);
  // WrapModeU 1 maps to clamp, and V, absent from the template, defaults to repeat.
  EXPECT_EQ(texture.wrapU, WrapMode::clamp);
  EXPECT_EQ(texture.wrapV, WrapMode::repeat);
  EXPECT_EQ(texture.uvSet, "UV2");
}

// Signed area of a triangle projected on the XY plane: half the z component of the cross product.
// Counterclockwise triangles seen from +Z are positive. For example, (0,0), (1,0), (0,1) gives
// 0.5.
double triangleArea(const Mesh& mesh, const std::uint32_t* corners) {
  const glm::dvec3 a = mesh.vertexPosition[corners[0]];
  const glm::dvec3 b = mesh.vertexPosition[corners[1]];
  const glm::dvec3 c = mesh.vertexPosition[corners[2]];
  return glm::dot(glm::cross(b - a, c - a), glm::dvec3(0, 0, 1)) / 2.0;
}

// Corners 0 to 5 are (2,1), (1,1), (1,2), (0,2), (0,0), (2,0): a 2 by 2 square with its top-right
// unit square removed, area 4 - 1 = 3, reflex at corner 1. The index list then adds a two-corner
// face (0, 1) and a one-corner face (2).
TEST(FbxReader, TriangulatesConcavePolygonsAndDropsDegenerateFaces) {
  FbxSceneFixture fixture;
  const auto model = fixture.addModel("Shapes", "Mesh");
  // An L-shaped hexagon (area 3) whose fan from corner 0 would leave the polygon, a line and
  // a point.
  fixture.connect(fixture.addMesh("Shapes", {2, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0},
                                  {0, 1, 2, 3, 4, ~5, 0, ~1, ~2}),
                  model);
  const Scene scene = loadAscii(fixture);
  const Mesh& mesh = scene.meshes[0];
  // Degenerate faces are still kept as faces, three in all, but add no triangles. So numTriangles
  // is 4, all from the hexagon's 6 - 2.
  ASSERT_EQ(mesh.faces.size(), 3u);
  EXPECT_EQ(mesh.numTriangles, 4u);
  EXPECT_EQ(mesh.maxFaceTriangles, 4u);
  // Sized from maxFaceTriangles, so one buffer can hold the triangles of any face in the mesh.
  std::vector<std::uint32_t> corners(3 * mesh.maxFaceTriangles);
  ASSERT_EQ(triangulateFace(mesh, mesh.faces[0], corners), 4u);
  double area = 0.0;
  // Every triangle must be positive, meaning none is inverted or outside the polygon. Their areas
  // must also add up to exactly the polygon's 3, so no triangle overlaps another or leaves a gap.
  for (int t = 0; t < 4; ++t) {
    const double a = triangleArea(mesh, &corners[3 * t]);
    EXPECT_GT(a, 0.0) << "triangle " << t << " is inverted";
    area += a;
  }
  EXPECT_NEAR(area, 3.0, 1e-12);
  EXPECT_EQ(triangulateFace(mesh, mesh.faces[1], corners), 0u);
  EXPECT_EQ(triangulateFace(mesh, mesh.faces[2], corners), 0u);
}

// The local matrix applies the translation, then the rotation pivot, then PreRotation (x) before
// Lcl Rotation (z), then the inverse pivot. It sits under the parent's scale. GeometricTranslation
// must reach only the geometry matrices.
TEST(FbxReader, ComposesTheTransformChainAndGeometricTransform) {
  FbxSceneFixture fixture;
  const auto parent = fixture.addModel(
      "Parent", "Null", 0, {fbxProperty("Lcl Scaling", "Lcl Scaling", {2.0, 2.0, 2.0}, "A")});
  fixture.addModel("Child", "Null", parent,
                   {fbxProperty("Lcl Translation", "Lcl Translation", {1.0, 0.0, 0.0}, "A"),
                    fbxProperty("Lcl Rotation", "Lcl Rotation", {0.0, 0.0, 90.0}, "A"),
                    fbxProperty("RotationPivot", "Vector3D", {1.0, 0.0, 0.0}),
                    fbxProperty("PreRotation", "Vector3D", {90.0, 0.0, 0.0}),
                    fbxProperty("GeometricTranslation", "Vector3D", {0.0, 0.0, 5.0})});
  const Scene scene = loadAscii(fixture);
  const Node& child = nodeNamed(scene, "Child");
  // Expected: T(1,0,0) * T(pivot) * Rx(90) * Rz(90) * T(-pivot), under a parent scale of 2.
  const glm::dmat4 local = glm::translate(glm::dmat4(1.0), {1, 0, 0}) *
                           glm::translate(glm::dmat4(1.0), {1, 0, 0}) *
                           glm::rotate(glm::dmat4(1.0), glm::radians(90.0), {1, 0, 0}) *
                           glm::rotate(glm::dmat4(1.0), glm::radians(90.0), {0, 0, 1}) *
                           glm::translate(glm::dmat4(1.0), {-1, 0, 0});
  // Traced by hand, the child's origin goes through -pivot (-1,0,0), Rz to (0,-1,0), Rx to
  // (0,0,-1), +pivot to (1,0,-1), the translation to (2,0,-1), and the parent scale to (4,0,-2).
  const glm::dvec3 origin = glm::dvec3(child.nodeToWorld * glm::dvec4(0, 0, 0, 1));
  expectNear(origin,
             glm::dvec3(glm::scale(glm::dmat4(1.0), {2, 2, 2}) * local * glm::dvec4(0, 0, 0, 1)));
  // The geometric offset lives only in geometryToNode. geometryToWorld must equal nodeToWorld
  // applied after it.
  expectNear(glm::dvec3(child.geometryToNode[3]), {0, 0, 5});
  expectNear(glm::dvec3(child.geometryToWorld * glm::dvec4(0, 0, 0, 1)),
             glm::dvec3(child.nodeToWorld * glm::dvec4(0, 0, 5, 1)));
}

// upAxis 2 with frontAxis 1 and sign -1 declares a file with Z up and -Y front. The checks expect
// file Z to become Y and file -Y to become +Z in the loaded data, while the root transform gains
// no translation.
TEST(FbxReader, ConvertsZUpFilesToYUpByModifyingGeometry) {
  FbxSceneFixture fixture;
  fixture.upAxis = 2;
  fixture.frontAxis = 1;
  fixture.frontAxisSign = -1;
  const auto model = fixture.addModel(
      "Up", "Mesh", 0, {fbxProperty("Lcl Translation", "Lcl Translation", {0.0, 0.0, 10.0}, "A")});
  fixture.connect(fixture.addMesh("Up", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, ~2}), model);
  const Scene scene = loadAscii(fixture);
  const Node& node = nodeNamed(scene, "Up");
  const Mesh& mesh = scene.meshes[0];
  // The file's vertex (0,0,1) becomes (0,1,0), and the node translation (0,0,10) becomes (0,10,0).
  expectNear(mesh.vertices()[2], {0, 1, 0});  // file +Z is up
  expectNear(glm::dvec3(node.nodeToWorld[3]), {0, 10, 0});
  expectNear(glm::dvec3(scene.nodes[scene.rootNode].nodeToWorld[3]), {0, 0, 0});
  // The generated normal of the triangle (file normal -Y, the front) points along +Z.
  expectNear(mesh.vertexNormal[0], {0, 0, 1});
}

// timeMode 6 must give 30 frames per second. The checks expect x 2 at 0.5 s, 4 at 1.5 s and 0 at
// -1 s, so times before the stack start still evaluate.
TEST(FbxReader, EvaluatesAnimationAndReportsStackTimes) {
  FbxSceneFixture fixture;
  fixture.timeMode = 6;  // 30 frames per second
  const auto model = fixture.addTriangleModel("Mover");
  const auto stack = fixture.addAnimationStack("Take", 0.0, 2.0);
  fixture.addTranslationCurve(stack, model, 0.0, 4.0);
  const Scene scene = loadAscii(fixture);
  EXPECT_DOUBLE_EQ(scene.settings.framesPerSecond, 30.0);
  ASSERT_EQ(scene.animStacks.size(), 1u);
  EXPECT_EQ(scene.animStacks[0].name, "Take");
  EXPECT_DOUBLE_EQ(scene.animStacks[0].timeEnd, 2.0);
  EXPECT_EQ(scene.animCurves.size(), 1u);
  for (const auto& [time, x] :
       std::vector<std::pair<double, double>>{{0.5, 2.0}, {1.5, 4.0}, {-1, 0}}) {
    const std::optional<Scene> evaluated = evaluateScene(scene, 0, time);
    ASSERT_TRUE(evaluated);
    EXPECT_NEAR(nodeNamed(*evaluated, "Mover").nodeToWorld[3].x, x, 1e-9) << time;
  }
  // Stack index 1 does not exist, because only one stack was added, so evaluation returns an empty
  // optional rather than throwing.
  EXPECT_FALSE(evaluateScene(scene, 1, 0.0));
}

// The cluster lists vertex 0 with weight 1, vertex 1 with 0.5, and vertex 2 twice, with -1 and
// NaN. The checks expect the negative and NaN weights to be dropped and the one remaining weight
// of each vertex scaled to 1.
TEST(FbxReader, SkinsVerticesWithCleanedWeights) {
  FbxSceneFixture fixture;
  const auto model = fixture.addTriangleModel("Skinned");
  const auto bone =
      fixture.addModel("Bone", "LimbNode", 0,
                       {fbxProperty("Lcl Translation", "Lcl Translation", {0.0, 5.0, 0.0}, "A")});
  // The triangle model's geometry takes the next element id after the model, as model 3 and
  // geometry 4 show in the first test.
  const auto mesh = model + 1;
  const auto skin = fixture.addObject("Deformer", "Skin", "Skin");
  std::vector<FbxRecord> clusterData;
  clusterData.push_back(FbxRecord{"Indexes", {std::vector<std::int32_t>{0, 1, 2, 2}}, {}});
  clusterData.push_back(
      FbxRecord{"Weights", {std::vector<double>{1.0, 0.5, -1.0, std::nan("")}}, {}});
  const auto cluster =
      fixture.addObject("Deformer", "Cluster", "Cluster", {}, std::move(clusterData));
  fixture.connect(skin, mesh);
  fixture.connect(cluster, skin);
  fixture.connect(bone, cluster);
  const Scene scene = loadAscii(fixture);
  const Mesh& skinned = scene.meshes[0];
  ASSERT_TRUE(skinned.skinnedPosition.exists);
  EXPECT_FALSE(skinned.skinnedIsLocal);
  // Vertex 0 at the origin moves by the bone's translation (0,5,0). Vertex 1 at (1,0,0), whose 0.5
  // weight becomes 1, lands at (1,5,0). Vertex 2 has no usable weight and keeps its rest position
  // (0,1,0).
  expectNear(skinned.skinnedPosition.values[0], {0, 5, 0});
  expectNear(skinned.skinnedPosition.values[1], {1, 5, 0});  // normalised single weight
  expectNear(skinned.skinnedPosition.values[2], {0, 1, 0});  // no usable weight: stays
  // Two weights are left, those of vertices 0 and 1, after the two for vertex 2 are removed.
  EXPECT_EQ(scene.skinClusters[0].weights.size(), 2u);
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Each malformed input must fail with a LoadError that carries a description. Any other exception
// type escapes the catch and fails the test.
TEST(FbxReader, RefusesBrokenInputWithAClearError) {
  FbxSceneFixture fixture;
  fixture.addTriangleModel("T");
  const std::vector<std::uint8_t> good = fixture.binary(7500);
  std::vector<std::vector<std::uint8_t>> inputs;
  // Every truncation of a binary file.
  for (std::size_t length = 0; length + 17 < good.size(); length += 7) {
    inputs.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
  }
  // An array that claims far more elements than its bytes hold.
  std::vector<std::uint8_t> hugeArray = good;
  const std::string vertices = "Vertices";
  auto at = std::search(hugeArray.begin(), hugeArray.end(), vertices.begin(), vertices.end());
  ASSERT_NE(at, hugeArray.end());
  // countAt skips the record name and the one-byte property type code, so it lands on the array's
  // 32-bit little-endian element count. Byte countAt+3 is the count's most significant byte.
  const std::size_t countAt =
      static_cast<std::size_t>(at - hugeArray.begin()) + vertices.size() + 1;
  hugeArray[countAt + 3] = 0x7f;
  inputs.push_back(hugeArray);
  // In order: a version 6100 file, an array claiming *4 values but holding a non-numeric entry, an
  // unterminated string, a record missing its closing brace, a binary magic with no records, and a
  // PNG signature.
  for (const std::string& text : {
           std::string("; FBX 6.1.0 project file\nFBXHeaderExtension: {\n FBXVersion: 6100\n}\n"),
           std::string("FBXHeaderExtension: {\n FBXVersion: 7400\n}\nObjects: {\n Geometry: 1, "
                       "\"Geometry::\", \"Mesh\" {\n Vertices: *4 {\n a: 1,2,3\n }\n }\n}\n"),
           std::string("FBXHeaderExtension: {\n FBXVersion: 7400\n Creator: \"unterminated\n}\n"),
           std::string("FBXHeaderExtension: {\n FBXVersion: 7400\n"),
           std::string("Kaydara FBX Binary  \0\x1a\0", 23),
           std::string("\x89PNG\r\n\x1a\n\0\0\0", 11),
       }) {
    inputs.emplace_back(text.begin(), text.end());
  }
  for (const auto& input : inputs) {
    try {
      loadMemory(input);
      ADD_FAILURE() << "accepted " << input.size() << " bytes";
    } catch (const detail::LoadError& error) {
      EXPECT_FALSE(error.description().empty());
    }
  }
  (void)bytesOf;
}

TEST(FbxReader, RefusesMissingFilesAndLinks) {
  // Any folder left by an earlier run is removed first, so create_symlink does not fail on an
  // existing link.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvanel-fbx-link";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  FbxSceneFixture fixture;
  fixture.addTriangleModel("T");
  fixture.writeAscii(folder / "real.fbx");
  std::filesystem::create_symlink(folder / "real.fbx", folder / "link.fbx");
  // The plain file loads, so the failures below come from how each path is reached, not from the
  // content.
  EXPECT_NO_THROW(loadFile(folder / "real.fbx"));
  // The link points to the same readable file, yet loading through it is refused, as are a missing
  // path and a directory.
  EXPECT_THROW(loadFile(folder / "link.fbx"), detail::LoadError);
  EXPECT_THROW(loadFile(folder / "missing.fbx"), detail::LoadError);
  EXPECT_THROW(loadFile(folder), detail::LoadError);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvanel::import::fbx
