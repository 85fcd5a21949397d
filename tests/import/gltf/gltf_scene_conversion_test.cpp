/*
 * Builds small glTF documents in memory with GltfDocumentBuilder, writes each as a GLB into a
 * temporary folder, loads it through GltfSceneLoader and inspects the resulting scene graph. The
 * cases cover node identity metadata, hierarchy and transforms, primitive modes, and accessor
 * decoding. They also cover materials and the textures and samplers behind them, skins, morph
 * targets and animations, and which converted objects are shared rather than rebuilt. Most tests
 * go through convert, which fails the test with the loader's underlying message when loading
 * throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "import/gltf/gltf_scene_loader.h"
#include "import/gltf/gltf_scene_loader_error.h"
#include "platform/image/png_codec.h"
#include "platform/scene/node.h"
#include "support/gltf_document_builder.h"
#include "support/sampled_texel.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::gltf {
namespace {

using testing::GltfDocumentBuilder;
using testing::sampledTexel;
using testing::TemporaryTestDirectory;

// The folder, the only search folder, is deleted when this returns, while the returned scene lives
// on with whatever it read.
std::shared_ptr<sg::Scene> convert(const GltfDocumentBuilder& builder) {
  TemporaryTestDirectory dir;
  const auto path = dir.writeFile("model.glb", builder.glb());
  try {
    return GltfSceneLoader::loadScene(path, {dir.path()}, ModelFormat::glb).scene;
  } catch (const GltfSceneLoaderError& error) {
    // Records the loader's underlying message, then rethrows so the test stops instead of
    // inspecting a scene that was never made.
    ADD_FAILURE() << error.underlyingDescription().value_or("");
    throw;
  }
}

// Reads one entry of a node's source metadata, flagging a node that has none.
sg::NodeMetadataValue metadata(const sg::Node& node, const std::string& key) {
  EXPECT_TRUE(node.orvanelMetadata());
  return node.orvanelMetadata()->at(key);
}

TEST(GltfSceneConversionTest, NodeMetadataHierarchyAndTransforms) {
  GltfDocumentBuilder builder;
  const int mesh = builder.addTriangleMesh();
  // The camera's vertical field of view is π/3 radians, which the scene stores as 60 degrees.
  builder.manifest()["cameras"] = nlohmann::json::array(
      {{{"type", "perspective"}, {"perspective", {{"yfov", M_PI / 3}, {"znear", 0.1}}}}});
  // The spot light's intensity of 2 reaches the scene as 2000, a factor of 1000.
  builder.manifest()["extensions"]["KHR_lights_punctual"]["lights"] = nlohmann::json::array(
      {{{"type", "spot"}, {"intensity", 2.0}, {"spot", {{"outerConeAngle", 0.5}}}}});
  builder.manifest()["extensionsUsed"] = {"KHR_lights_punctual"};
  const int lid = builder.addNode({{"name", "Lid"}, {"mesh", mesh}, {"translation", {0, 1, 0}}});
  const int camera = builder.addNode({{"name", "Cam"}, {"camera", 0}});
  const int light = builder.addNode({{"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}});
  // The quaternion (0, sin 45°, 0, cos 45°) turns 90° about Y, read back below as an Euler Y angle
  // of π/2.
  const int box = builder.addNode({{"name", "Box"},
                                   {"mesh", mesh},
                                   {"children", {lid, camera, light}},
                                   {"rotation", {0, 0.7071067811865476, 0, 0.7071067811865476}},
                                   {"scale", {2, 2, 2}}});
  // The sixteen numbers are column-major, so the last column's 5, 6, 7 is the translation read
  // back as the node's position.
  const int matrixNode =
      builder.addNode({{"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}}});
  builder.setScene({box, matrixNode});

  const auto scene = convert(builder);
  // Roots keep the scene's order, box first and the matrix node second, and the box's children
  // keep the order of its children list.
  const auto& roots = scene->rootNode()->children();
  ASSERT_EQ(roots.size(), 2u);
  const sg::Node& boxNode = *roots[0];
  ASSERT_EQ(boxNode.children().size(), 3u);
  const sg::Node& lidNode = *boxNode.children()[0];
  const sg::Node& cameraNode = *boxNode.children()[1];
  const sg::Node& lightNode = *boxNode.children()[2];

  struct Expected {
    const sg::Node* node;
    std::string id;
    std::string name;
    std::int64_t nonAddressable;
  };
  // Each ID is "gltf:" and the node's index in the manifest's node array, and an unnamed source
  // node records an empty name. Only the nodes carrying a camera or a light are marked
  // non-addressable; the matrix-only node, with neither mesh nor camera, stays at 0.
  const Expected expected[] = {{&boxNode, "gltf:" + std::to_string(box), "Box", 0},
                               {&lidNode, "gltf:" + std::to_string(lid), "Lid", 0},
                               {&cameraNode, "gltf:" + std::to_string(camera), "Cam", 1},
                               {&lightNode, "gltf:" + std::to_string(light), "", 1},
                               {roots[1].get(), "gltf:" + std::to_string(matrixNode), "", 0}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(metadata(*e.node, "OrvanelSourceNodeID"), sg::NodeMetadataValue(e.id));
    EXPECT_EQ(metadata(*e.node, "OrvanelSourceNodeName"), sg::NodeMetadataValue(e.name));
    EXPECT_EQ(metadata(*e.node, "OrvanelIsSyntheticPrimitive"), sg::NodeMetadataValue(false));
    EXPECT_EQ(metadata(*e.node, "OrvanelUsesAuthoredHierarchy"), sg::NodeMetadataValue(true));
    EXPECT_EQ(metadata(*e.node, "OrvanelIsNonAddressableNode"),
              sg::NodeMetadataValue(e.nonAddressable));
  }
  EXPECT_EQ(boxNode.name(), "Box");
  EXPECT_FALSE(lightNode.name().has_value());
  EXPECT_NEAR(boxNode.scale().x, 2.0, 1e-12);
  EXPECT_NEAR(boxNode.eulerAngles().y, M_PI / 2, 1e-9);
  EXPECT_EQ(lidNode.position(), glm::dvec3(0, 1, 0));
  EXPECT_EQ(roots[1]->position(), glm::dvec3(5, 6, 7));
  ASSERT_TRUE(cameraNode.camera());
  EXPECT_NEAR(cameraNode.camera()->fieldOfView, 60.0, 1e-9);
  EXPECT_DOUBLE_EQ(cameraNode.camera()->zNear, 0.1);
  ASSERT_TRUE(lightNode.light());
  EXPECT_EQ(lightNode.light()->type, sg::LightType::spot);
  EXPECT_DOUBLE_EQ(lightNode.light()->intensity, 2000.0);
}

TEST(GltfSceneConversionTest, CyclesAndSharedChildrenMakeEachNodeOnce) {
  GltfDocumentBuilder builder;
  const int mesh = builder.addTriangleMesh();
  // Node 0 lists node 1 as a child and node 1 lists node 0 back, forming a cycle, while node 2 is
  // both a root and node 1's child.
  builder.addNode({{"mesh", mesh}, {"children", {1}}});
  builder.addNode({{"children", {0, 2}}});
  builder.addNode({{"name", "leaf"}});
  builder.setScene({0, 2});
  const auto scene = convert(builder);
  std::set<std::string> ids;
  std::size_t count = 0;
  // Only nodes with source metadata are counted. Three nodes with IDs 0 to 2 mean each source node
  // was made once, despite the cycle and the shared child.
  scene->rootNode()->enumerateChildNodes([&](sg::Node& node, bool&) {
    if (node.orvanelMetadata()) {
      ids.insert(std::get<std::string>(node.orvanelMetadata()->at("OrvanelSourceNodeID")));
      ++count;
    }
  });
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(ids, (std::set<std::string>{"gltf:0", "gltf:1", "gltf:2"}));
}

TEST(GltfSceneConversionTest, PrimitiveModesTable) {
  struct Case {
    int mode;
    sg::PrimitiveType type;
    std::size_t primitives;  // from 5 vertices in order
  };
  // With five vertices in order, by glTF mode number: points give 5, and lines pair them into 2,
  // dropping the fifth vertex. A loop closes into 5 lines and a strip gives 4. Triangles take
  // three vertices each, leaving 1. A triangle strip stays a strip of 3, and a fan becomes 3
  // separate triangles.
  const Case cases[] = {
      {0, sg::PrimitiveType::point, 5},     {1, sg::PrimitiveType::line, 2},
      {2, sg::PrimitiveType::line, 5},      {3, sg::PrimitiveType::line, 4},
      {4, sg::PrimitiveType::triangles, 1}, {5, sg::PrimitiveType::triangleStrip, 3},
      {6, sg::PrimitiveType::triangles, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    GltfDocumentBuilder builder;
    const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 2, 0}, "VEC3");
    builder.setScene({builder.addNode({{"mesh", builder.addMesh(positions, -1, c.mode)}})});
    const auto scene = convert(builder);
    // Each mesh here has one primitive, so the geometry's first element holds the mode's result.
    const auto& geometry = scene->rootNode()->children()[0]->geometry();
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->elements()[0]->primitiveType(), c.type);
    EXPECT_EQ(geometry->elements()[0]->primitiveCount(), c.primitives);
  }
}

TEST(GltfSceneConversionTest, AccessorComponentTypesNormalisationAndSparse) {
  GltfDocumentBuilder builder;
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // 5121 is glTF's unsigned byte and the final true marks the values normalised, so 128 reads back
  // as 128/255 and vertex 2's alpha of 51 as 0.2.
  const int colors =
      builder.addIntegers({255, 0, 128, 255, 0, 255, 0, 255, 0, 0, 255, 51}, 5121, "VEC4", true);
  // Normalised unsigned shorts (5123): 65535 gives exactly 1 and 32768 gives 32768/65535.
  const int texcoords = builder.addIntegers({0, 0, 65535, 0, 0, 32768}, 5123, "VEC2", true);
  // Normalised signed bytes (5120) divide by 127: 127 gives 1, while -128 would fall below -1 and
  // is clamped to it.
  const int normals = builder.addIntegers({0, 0, 127, 0, 0, -128, 0, -127, 0}, 5120, "VEC3", true);
  // Joint indices are not normalised, so the 2 in vertex 2 reads back as 2.0.
  const int joints = builder.addIntegers({0, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 5121, "VEC4");
  // Signed shorts (5122) without normalisation keep their values, -3 reading as -3.0.
  const int shorts = builder.addIntegers({-3, 4, 5, 6, 7, 8}, 5122, "VEC2");
  // Sparse: replace vertex 2 of a zero-initialised accessor.
  const int sparseIndices = builder.addIndices({2});
  const int sparseValues = builder.addFloats({9, 8, 7}, "VEC3");
  auto& manifest = builder.manifest();
  // The sparse accessor has no bufferView of its own, so its three vertices start at zero. Its
  // indices and values reuse the bufferViews of the two helper accessors made just above.
  manifest["accessors"].push_back(
      {{"componentType", 5126},
       {"count", 3},
       {"type", "VEC3"},
       {"sparse",
        {{"count", 1},
         {"indices",
          {{"bufferView", manifest["accessors"][sparseIndices]["bufferView"]},
           {"componentType", 5123}}},
         {"values", {{"bufferView", manifest["accessors"][sparseValues]["bufferView"]}}}}}});
  // The new accessor's index is the last position in the array after the push.
  const int sparse = static_cast<int>(manifest["accessors"].size()) - 1;
  const int mesh = builder.addMesh(positions, -1, 4, -1,
                                   {{"COLOR_0", colors},
                                    {"TEXCOORD_1", texcoords},
                                    {"NORMAL", normals},
                                    {"JOINTS_0", joints},
                                    {"TEXCOORD_0", shorts},
                                    {"TANGENT", sparse}});
  builder.setScene({builder.addNode({{"mesh", mesh}})});

  const auto scene = convert(builder);
  const auto& geometry = *scene->rootNode()->children()[0]->geometry();
  const auto color = geometry.firstSource(sg::GeometrySemantic::color);
  ASSERT_TRUE(color);
  EXPECT_FLOAT_EQ(color->vector(0)[2], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(color->vector(2)[3], 0.2f);
  const auto uv1 = geometry.texcoordSource(1);
  ASSERT_TRUE(uv1);
  EXPECT_FLOAT_EQ(uv1->vector(1)[0], 1.0f);
  EXPECT_FLOAT_EQ(uv1->vector(2)[1], 32768.0f / 65535.0f);
  const auto normal = geometry.firstSource(sg::GeometrySemantic::normal);
  EXPECT_FLOAT_EQ(normal->vector(0)[2], 1.0f);
  EXPECT_FLOAT_EQ(normal->vector(1)[2], -1.0f);  // -128 clamps to -1
  EXPECT_FLOAT_EQ(geometry.firstSource(sg::GeometrySemantic::boneIndices)->vector(2)[0], 2.0f);
  EXPECT_FLOAT_EQ(geometry.texcoordSource(0)->vector(0)[0], -3.0f);
  const auto tangent = geometry.firstSource(sg::GeometrySemantic::tangent);
  // Vertex 0 is not among the sparse indices and stays zero, while vertex 2 takes the values 9, 8,
  // 7.
  EXPECT_FLOAT_EQ(tangent->vector(0)[0], 0.0f);
  EXPECT_FLOAT_EQ(tangent->vector(2)[0], 9.0f);
  EXPECT_FLOAT_EQ(tangent->vector(2)[2], 7.0f);
}

TEST(GltfSceneConversionTest, MaterialsTable) {
  GltfDocumentBuilder builder;
  auto& manifest = builder.manifest();
  // 33071 and 33648 are glTF's clamp-to-edge and mirrored-repeat wraps, read back below as clamp
  // and mirror.
  manifest["samplers"] = nlohmann::json::array({{{"wrapS", 33071}, {"wrapT", 33648}}});
  // missing.png does not exist beside the model, yet the load still succeeds and the property
  // still gets its image entry and sampler settings.
  manifest["images"] = nlohmann::json::array({{{"uri", "missing.png"}}});
  manifest["textures"] = nlohmann::json::array({{{"source", 0}, {"sampler", 0}}});
  manifest["extensionsUsed"] = {"KHR_texture_transform", "KHR_materials_emissive_strength"};
  manifest["materials"] = nlohmann::json::array(
      {{{"name", "Gold"},
        {"pbrMetallicRoughness",
         {{"baseColorFactor", {1.0, 0.5, 0.0, 0.25}},
          {"metallicFactor", 0.75},
          {"roughnessFactor", 0.5}}},
        {"emissiveFactor", {1.0, 0.0, 0.0}},
        {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", 4.0}}}}},
        {"alphaMode", "BLEND"},
        {"doubleSided", true}},
       {{"name", "Textured"},
        {"pbrMetallicRoughness",
         {{"baseColorTexture",
           {{"index", 0},
            {"texCoord", 1},
            {"extensions",
             {{"KHR_texture_transform", {{"offset", {0.5, 0.0}}, {"scale", {2.0, 2.0}}}}}}}},
          {"metallicRoughnessTexture", {{"index", 0}}}}},
        {"normalTexture", {{"index", 0}, {"scale", 0.5}}},
        {"occlusionTexture", {{"index", 0}, {"strength", 0.25}}}}});
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // Meshes 0 and 2 both use material 0, so the same converted material must come back for both.
  builder.setScene({builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, 0)}}),
                    builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, 1)}}),
                    builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, 0)}})});

  const auto scene = convert(builder);
  const auto& roots = scene->rootNode()->children();
  // materials()[0] is the material of the node's single primitive.
  const auto gold = roots[0]->geometry()->materials()[0];
  const auto textured = roots[1]->geometry()->materials()[0];
  EXPECT_EQ(roots[2]->geometry()->materials()[0], gold);  // shared, not copied

  EXPECT_EQ(gold->name, "Gold");
  ASSERT_TRUE(gold->diffuse.color());
  EXPECT_DOUBLE_EQ(gold->diffuse.color()->red, 1.0);
  // Linear 0.5 through the sRGB curve is 1.055 × 0.5^(1/2.4) − 0.055 ≈ 0.7354.
  EXPECT_NEAR(gold->diffuse.color()->green, 0.7353569, 1e-6);  // linear 0.5 in sRGB
  EXPECT_DOUBLE_EQ(*gold->metalness.number(), 0.75);
  EXPECT_DOUBLE_EQ(*gold->roughness.number(), 0.5);
  EXPECT_EQ(*gold->emission.color(), (sg::Color{1.0, 0.0, 0.0, 1.0}));
  // The emissive strength extension sets the emission intensity to 4, while the factor stays the
  // colour.
  EXPECT_DOUBLE_EQ(gold->emission.intensity, 4.0);
  // The base colour's alpha of 0.25 becomes the transparency, which the BLEND mode keeps.
  EXPECT_DOUBLE_EQ(gold->transparency, 0.25);
  EXPECT_TRUE(gold->isDoubleSided);
  EXPECT_EQ(gold->lightingModel, sg::LightingModel::physicallyBased);

  ASSERT_TRUE(textured->diffuse.image());
  EXPECT_EQ(textured->diffuse.mappingChannel, 1);
  EXPECT_EQ(textured->diffuse.wrapS, sg::WrapMode::clamp);
  EXPECT_EQ(textured->diffuse.wrapT, sg::WrapMode::mirror);
  // The texture transform scales by 2 and offsets u by 0.5, so the UV (1, 1) maps to (2 × 1 + 0.5,
  // 2 × 1) = (2.5, 2).
  const glm::dvec4 uv = textured->diffuse.contentsTransform * glm::dvec4(1, 1, 0, 1);
  EXPECT_DOUBLE_EQ(uv.x, 2.5);
  EXPECT_DOUBLE_EQ(uv.y, 2.0);
  EXPECT_DOUBLE_EQ(textured->normal.intensity, 0.5);
  // The image could not be read: the factors stand alone (the renderer multiplies the
  // untextured base colour's fallback by its factor).
  EXPECT_EQ(textured->diffuse.imageFactor, glm::dvec4(1.0));
  // With a metallic-roughness texture and no metallicFactor, metalness takes glTF's default factor
  // of 1.
  EXPECT_DOUBLE_EQ(*textured->metalness.number(), 1.0);
  EXPECT_DOUBLE_EQ(textured->transparency, 1.0);  // opaque
}

TEST(GltfSceneConversionTest, SkinsMorphTargetsAndAnimationsAreRepresented) {
  GltfDocumentBuilder builder;
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int deltas = builder.addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  const int joints = builder.addIntegers({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 5121, "VEC4");
  const int weights = builder.addFloats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
  // The second inverse bind matrix has -1 as its translation's y, read back below as [1][3][1]:
  // bone 1, column 3, row 1 in glm's column-major indexing.
  const int inverseBind = builder.addFloats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                                             1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                                            "MAT4");
  const int times = builder.addFloats({0.0f, 1.5f}, "SCALAR");
  const int values = builder.addFloats({0, 0, 0, 0, 1, 0}, "VEC3");
  auto& manifest = builder.manifest();
  const int mesh =
      builder.addMesh(positions, -1, 4, -1, {{"JOINTS_0", joints}, {"WEIGHTS_0", weights}});
  manifest["meshes"][mesh]["primitives"][0]["targets"] = {{{"POSITION", deltas}}};
  manifest["meshes"][mesh]["weights"] = {0.5};
  // Bone2 is added first and becomes Bone1's child, so only Bone1 and Skinned are scene roots.
  const int bone2 = builder.addNode({{"name", "Bone2"}, {"translation", {0, 1, 0}}});
  const int bone1 = builder.addNode({{"name", "Bone1"}, {"children", {bone2}}});
  const int skinned = builder.addNode({{"name", "Skinned"}, {"mesh", mesh}, {"skin", 0}});
  manifest["skins"] = nlohmann::json::parse(
      "[{\"joints\": [" + std::to_string(bone1) + ", " + std::to_string(bone2) +
      "], \"inverseBindMatrices\": " + std::to_string(inverseBind) + "}]");
  manifest["animations"] = nlohmann::json::parse(
      "[{\"name\": \"Wave\", \"samplers\": [{\"input\": " + std::to_string(times) +
      ", \"output\": " + std::to_string(values) +
      "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": " + std::to_string(bone2) +
      ", \"path\": \"translation\"}}]}]");
  builder.setScene({bone1, skinned});

  TemporaryTestDirectory dir;
  const auto path = dir.writeFile("rig.glb", builder.glb());
  // No search folder is given; this GLB carries all its data inside and loads without one.
  const ModelSceneLoadResult result = GltfSceneLoader::loadScene(path, {}, ModelFormat::glb);
  const auto& roots = result.scene->rootNode()->children();
  const sg::Node& skinnedNode = *roots[1];
  ASSERT_TRUE(skinnedNode.skinner());
  // The skeleton is the root holding both joints, roots[0], which is Bone1.
  EXPECT_EQ(skinnedNode.skinner()->skeleton(), roots[0]);
  EXPECT_EQ(skinnedNode.skinner()->bones.size(), 2u);
  EXPECT_EQ(skinnedNode.skinner()->boneInverseBindTransforms.size(), 2u);
  EXPECT_DOUBLE_EQ(skinnedNode.skinner()->boneInverseBindTransforms[1][3][1], -1.0);
  ASSERT_TRUE(skinnedNode.morpher());
  EXPECT_EQ(skinnedNode.morpher()->targets.size(), 1u);
  EXPECT_EQ(skinnedNode.morpher()->weights, std::vector<double>{0.5});
  const sg::Node& bone2Node = *roots[0]->children()[0];
  EXPECT_EQ(bone2Node.animationKeys(), std::vector<std::string>{"Wave"});
  // Keys at 0 and 1.5 seconds give a duration of 1.5.
  EXPECT_DOUBLE_EQ(*bone2Node.animationDuration("Wave"), 1.5);
  // Loading the animation adds exactly one diagnostic, at info severity, with this code and
  // message.
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].code, "gltf.animation-static-frame");
  EXPECT_EQ(result.diagnostics[0].severity, ModelDiagnosticSeverity::info);
  EXPECT_EQ(result.diagnostics[0].message, "glTF animations were loaded as a static render frame.");
}

// A static picture shows a mesh at its default morph weights: a node's own weights, else its
// mesh's. Positions move by the weighted offsets; normals and tangents turn and stay unit length.
TEST(GltfSceneConversionTest, MeshesAreDrawnAtTheirDefaultMorphWeights) {
  GltfDocumentBuilder builder;
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int normals = builder.addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  const int tangents = builder.addFloats({1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1}, "VEC4");
  const int lift = builder.addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  const int tilt = builder.addFloats({1, 0, -1, 1, 0, -1, 1, 0, -1}, "VEC3");
  const int twist = builder.addFloats({0, 2, 0, 0, 2, 0, 0, 2, 0}, "VEC3");
  const int stretch = builder.addFloats({0, 2, 0, 0, 2, 0, 0, 2, 0}, "VEC3");
  const int mesh =
      builder.addMesh(positions, -1, 4, -1, {{"NORMAL", normals}, {"TANGENT", tangents}});
  auto& manifest = builder.manifest();
  // Target 0 lifts every position by 1 in z, tilts normals by (1, 0, -1) and turns tangents by (0,
  // 2, 0); target 1 raises positions by 2 in y.
  manifest["meshes"][mesh]["primitives"][0]["targets"] = {
      {{"POSITION", lift}, {"NORMAL", tilt}, {"TANGENT", twist}}, {{"POSITION", stretch}}};
  manifest["meshes"][mesh]["weights"] = {0.5, 0.0};

  struct Case {
    const char* name;
    nlohmann::json weights;  // the node's; null: none
    glm::dvec3 secondVertex;
    glm::dvec3 normal;
    glm::dvec3 tangent;
  };
  const double h = std::sqrt(0.5);
  const glm::dvec3 steep = glm::normalize(glm::dvec3(1, 2, 0));
  // Mesh weights (0.5, 0) make vertex 1 (1, 0, 0) + 0.5 × (0, 0, 1) = (1, 0, 0.5). The normal
  // becomes (0.5, 0, 0.5), normalised to (h, 0, h), and the tangent becomes (1, 1, 0), normalised
  // to (h, h, 0). Node weights (1, 0.25) make vertex 1 (1, 0, 0) + (0, 0, 1) + 0.25 × (0, 2, 0) =
  // (1, 0.5, 1). The normal becomes (1, 0, 0), and the tangent becomes (1, 2, 0) normalised.
  const Case cases[] = {
      {"the mesh's weights", nullptr, {1, 0, 0.5}, {h, 0, h}, {h, h, 0}},
      {"the node's weights win", {1.0, 0.25}, {1, 0.5, 1}, {1, 0, 0}, steep},
      {"weights of zero leave the mesh as it is", {0.0, 0.0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}},
      {"the mesh's weights again", nullptr, {1, 0, 0.5}, {h, 0, h}, {h, h, 0}},
  };
  std::vector<int> nodes;
  for (const Case& c : cases) {
    nlohmann::json node = {{"mesh", mesh}};
    if (!c.weights.is_null()) {
      node["weights"] = c.weights;
    }
    nodes.push_back(builder.addNode(node));
  }
  builder.setScene(nodes);

  const auto scene = convert(builder);
  const auto& roots = scene->rootNode()->children();
  ASSERT_EQ(roots.size(), std::size(cases));
  const auto vector = [](const sg::Geometry& geometry, sg::GeometrySemantic semantic,
                         std::size_t index) {
    const auto values = geometry.firstSource(semantic)->vector(index);
    return glm::dvec3(values[0], values[1], values[2]);
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const sg::Geometry& geometry = *roots[i]->geometry();
    // Vertex 0 sits at the origin and every target moves all vertices alike, so it equals vertex 1
    // less (1, 0, 0).
    EXPECT_EQ(vector(geometry, sg::GeometrySemantic::vertex, 0),
              glm::dvec3(0, cases[i].secondVertex.y, cases[i].secondVertex.z));
    EXPECT_EQ(vector(geometry, sg::GeometrySemantic::vertex, 1), cases[i].secondVertex);
    for (std::size_t v = 0; v < 3; ++v) {
      const glm::dvec3 normal = vector(geometry, sg::GeometrySemantic::normal, v);
      const glm::dvec3 tangent = vector(geometry, sg::GeometrySemantic::tangent, v);
      EXPECT_NEAR(glm::length(normal - cases[i].normal), 0.0, 1e-6);
      EXPECT_NEAR(glm::length(tangent - cases[i].tangent), 0.0, 1e-6);
      // The tangent's fourth component, its handedness, stays -1 because the targets move only the
      // first three.
      EXPECT_EQ(geometry.firstSource(sg::GeometrySemantic::tangent)->vector(v)[3], -1.0f);
    }
    // The morph targets and the weights shown stay with the node.
    ASSERT_TRUE(roots[i]->morpher());
    EXPECT_EQ(roots[i]->morpher()->targets.size(), 2u);
  }
  // The morpher carries the node's own weights, not the mesh's.
  EXPECT_EQ(roots[1]->morpher()->weights, (std::vector<double>{1.0, 0.25}));
  // Nodes that show the mesh at the same weights share one geometry.
  EXPECT_EQ(roots[0]->geometry(), roots[3]->geometry());
  EXPECT_NE(roots[0]->geometry(), roots[1]->geometry());
}

TEST(GltfSceneConversionTest, MeshWithSeveralPrimitivesGetsUnidentifiedChildren) {
  GltfDocumentBuilder builder;
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int mesh = builder.addMesh(positions);
  builder.manifest()["meshes"][mesh]["primitives"].push_back(
      {{"attributes", {{"POSITION", positions}}}, {"mode", 0}});
  builder.setScene({builder.addNode({{"name", "Two"}, {"mesh", mesh}})});
  const auto scene = convert(builder);
  const sg::Node& node = *scene->rootNode()->children()[0];
  // The node holding a two-primitive mesh carries no geometry itself, and each primitive goes to a
  // child of its own.
  EXPECT_FALSE(node.geometry());
  ASSERT_EQ(node.children().size(), 2u);
  for (const auto& child : node.children()) {
    EXPECT_TRUE(child->geometry());
    EXPECT_FALSE(child->orvanelMetadata());
    EXPECT_FALSE(child->name().has_value());
  }
}

TEST(GltfSceneConversionTest, WhatReadsOneAccessorOrShowsOneMeshIsMadeOnce) {
  // A mesh of three primitives over one position accessor (two of them over one index accessor,
  // one drawing its vertices in order), shown by two nodes; a second mesh reads the same
  // positions.
  GltfDocumentBuilder builder;
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int indices = builder.addIndices({0, 1, 2});
  // Primitives 0 and 1 both pair the positions with the one index accessor, while primitive 2 has
  // no indices.
  const int mesh = builder.addMesh(positions, indices);
  builder.manifest()["meshes"][mesh]["primitives"].push_back(
      {{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
  builder.manifest()["meshes"][mesh]["primitives"].push_back(
      {{"attributes", {{"POSITION", positions}}}});
  const int other = builder.addMesh(positions);
  builder.setScene({builder.addNode({{"mesh", mesh}}), builder.addNode({{"mesh", mesh}}),
                    builder.addNode({{"mesh", other}})});
  const auto scene = convert(builder);
  const auto& roots = scene->rootNode()->children();
  ASSERT_EQ(roots.size(), 3u);
  ASSERT_EQ(roots[0]->children().size(), 3u);
  ASSERT_EQ(roots[1]->children().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Both nodes show the same mesh, so each primitive's geometry is made once and shared by
    // position.
    EXPECT_EQ(roots[0]->children()[i]->geometry(), roots[1]->children()[i]->geometry());
  }
  const auto& first = *roots[0]->children()[0]->geometry();
  const auto& second = *roots[0]->children()[1]->geometry();
  const auto& sequential = *roots[0]->children()[2]->geometry();
  EXPECT_NE(&first, &second);
  // Every geometry reads the one position accessor, so all of them share its source.
  EXPECT_EQ(first.sources().front(), second.sources().front());
  EXPECT_EQ(first.sources().front(), sequential.sources().front());
  EXPECT_EQ(first.sources().front(), roots[2]->geometry()->sources().front());
  // The two indexed primitives share one element built from the index accessor. The in-order
  // element differs from it but matches the other mesh's element, which draws the same three
  // vertices in order.
  EXPECT_EQ(first.elements().front(), second.elements().front());
  EXPECT_NE(first.elements().front(), sequential.elements().front());
  EXPECT_EQ(sequential.elements().front(), roots[2]->geometry()->elements().front());
}

TEST(GltfSceneConversionTest, FactorsMultiplyTheirTextures) {
  // One RGBA image for every map: red 200 (occlusion), green 100 (roughness), blue 50 (metal),
  // alpha 128.
  image::RgbaImage pixels(2, 1);
  for (int x = 0; x < 2; ++x) {
    std::uint8_t* p = pixels.pixel(x, 0);
    p[0] = 200;
    p[1] = 100;
    p[2] = 50;
    p[3] = 128;
  }
  GltfDocumentBuilder builder;
  // The embedded image becomes texture 0, used by every map below.
  builder.addEmbeddedImage(image::encodePng(pixels), "image/png");
  auto& manifest = builder.manifest();
  const nlohmann::json pbr = {{"baseColorTexture", {{"index", 0}}},
                              {"baseColorFactor", {0.25, 0.5, 1.0, 0.5}},
                              {"metallicRoughnessTexture", {{"index", 0}}},
                              {"metallicFactor", 0.5},
                              {"roughnessFactor", 0.2}};
  // The first material has no alphaMode and so is OPAQUE, with occlusion strength 0.5; the second
  // is BLEND with strength 1.
  manifest["materials"] = nlohmann::json::array(
      {{{"pbrMetallicRoughness", pbr}, {"occlusionTexture", {{"index", 0}, {"strength", 0.5}}}},
       {{"pbrMetallicRoughness", pbr},
        {"occlusionTexture", {{"index", 0}, {"strength", 1.0}}},
        {"alphaMode", "BLEND"}}});
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  builder.setScene({builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, 0)}}),
                    builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, 1)}})});

  const auto scene = convert(builder);
  const auto opaque = scene->rootNode()->children()[0]->geometry()->materials()[0];
  const auto blended = scene->rootNode()->children()[1]->geometry()->materials()[0];
  const auto red = [](const sg::MaterialProperty& property) {
    return sampledTexel(property, 1, 0)[0];
  };
  for (const auto& material : {opaque, blended}) {
    // The base colour factor (linear light) multiplies the texture's colour; its alpha goes to
    // the material's transparency.
    ASSERT_TRUE(material->diffuse.image() && material->diffuse.image()->image);
    EXPECT_EQ(material->diffuse.imageFactor, glm::dvec4(0.25, 0.5, 1.0, 1.0));
    // Metal from blue, roughness from green, each times its factor.
    EXPECT_EQ(red(material->metalness), 50);
    EXPECT_EQ(material->metalness.imageFactor, glm::dvec4(0.5, 0.5, 0.5, 1.0));
    EXPECT_EQ(red(material->roughness), 100);
    EXPECT_EQ(material->roughness.imageFactor, glm::dvec4(0.2, 0.2, 0.2, 1.0));
    // Neither material fills the separate transparent property.
    EXPECT_FALSE(material->transparent.hasContents());
  }
  // Occlusion 1 + strength * (sample - 1): 200 at strength 1, 255 - 0.5 * 55 at strength 0.5.
  EXPECT_NEAR(red(opaque->ambientOcclusion), 227.5, 0.5);
  EXPECT_EQ(red(blended->ambientOcclusion), 200);
  // OPAQUE ignores every alpha (the texture is shared as decoded, its alpha kept for the
  // material that reads it); BLEND keeps the texture's and takes the factor's.
  EXPECT_EQ(opaque->diffuse.image()->image, blended->diffuse.image()->image);
  EXPECT_TRUE(opaque->ignoresAlpha);
  EXPECT_DOUBLE_EQ(opaque->transparency, 1.0);
  EXPECT_FALSE(blended->ignoresAlpha);
  // The shared decoded texture still holds the source alpha of 128, which the BLEND material
  // reads.
  EXPECT_EQ(sampledTexel(blended->diffuse, 0, 0)[3], 128);
  EXPECT_DOUBLE_EQ(blended->transparency, 0.5);
}

}  // namespace
}  // namespace orvanel::import::gltf

namespace orvanel::import::gltf {
namespace {

TEST(GltfSceneConversionTest, MaskModeCutsOutBelowItsCutoffOtherModesBlendOrIgnoreAlpha) {
  struct Case {
    nlohmann::json material;  // null: the primitive has none (the default material)
    std::optional<double> cutoff;
    bool ignoresAlpha;
  };
  // MASK without alphaCutoff uses 0.5, while BLEND and OPAQUE carry no cutoff even when one is
  // written. A cutoff alone leaves the default OPAQUE mode, which ignores alpha just as a
  // primitive with no material does.
  const Case cases[] = {
      {{{"alphaMode", "MASK"}}, 0.5, false},  // the default cutoff
      {{{"alphaMode", "MASK"}, {"alphaCutoff", 0.25}}, 0.25, false},
      {{{"alphaMode", "BLEND"}, {"alphaCutoff", 0.25}}, std::nullopt, false},
      {{{"alphaCutoff", 0.25}}, std::nullopt, true},
      {{{"alphaMode", "OPAQUE"}}, std::nullopt, true},
      {nullptr, std::nullopt, true},
  };
  GltfDocumentBuilder builder;
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  std::vector<int> nodes;
  for (const Case& c : cases) {
    int material = -1;
    if (!c.material.is_null()) {
      // On a missing member nlohmann's operator[] yields null, whose size is 0, and push_back
      // turns it into an array, so the new material's index is the size before the push.
      material = static_cast<int>(builder.manifest()["materials"].size());
      builder.manifest()["materials"].push_back(c.material);
    }
    // A material of -1 adds the primitive with none, which the last case needs.
    nodes.push_back(builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, material)}}));
  }
  builder.setScene(nodes);
  const auto scene = convert(builder);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].material.dump());
    const auto material = scene->rootNode()->children()[i]->geometry()->materials()[0];
    EXPECT_EQ(material->alphaCutoff, cases[i].cutoff);
    EXPECT_EQ(material->ignoresAlpha, cases[i].ignoresAlpha);
  }
}

// Emission is the factor times the texture (times the strength): a texture under the default
// factor, black, gives no light.
TEST(GltfSceneConversionTest, EmissionIsTheFactorTimesTheTexture) {
  GltfDocumentBuilder builder;
  image::RgbaImage white(1, 1);
  // All four channels at 255 make the texture white and opaque, so the image factor alone decides
  // the light.
  std::fill(white.pixels.begin(), white.pixels.end(), 255);
  const int texture = builder.addEmbeddedImage(image::encodePng(white), "image/png");
  const nlohmann::json emissiveTexture = {{"index", texture}};
  struct Case {
    nlohmann::json material;
    glm::dvec4 imageFactor;  // of the emission's texture
    double intensity;
  };
  // Without emissiveFactor the factor is black, (0, 0, 0), and the intensity is 1; the strength
  // extension sets the intensity, 3 in the third case.
  const Case cases[] = {
      {{{"emissiveTexture", emissiveTexture}}, {0, 0, 0, 1}, 1.0},
      {{{"emissiveTexture", emissiveTexture}, {"emissiveFactor", {1.0, 0.0, 0.0}}},
       {1, 0, 0, 1},
       1.0},
      {{{"emissiveTexture", emissiveTexture},
        {"emissiveFactor", {0.25, 0.5, 1.0}},
        {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", 3.0}}}}}},
       {0.25, 0.5, 1.0, 1},
       3.0},
      // Light is never taken away: a negative strength or factor component gives none.
      {{{"emissiveTexture", emissiveTexture},
        {"emissiveFactor", {1.0, -1.0, 0.5}},
        {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", -2.0}}}}}},
       {1, 0, 0.5, 1},
       0.0},
  };
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  std::vector<int> nodes;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // No material exists before this loop, so the material pushed for case i lands at index i.
    builder.manifest()["materials"].push_back(cases[i].material);
    nodes.push_back(
        builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, static_cast<int>(i))}}));
  }
  builder.setScene(nodes);
  const auto scene = convert(builder);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].material.dump());
    const auto material = scene->rootNode()->children()[i]->geometry()->materials()[0];
    // The embedded image decodes, so the emission property holds real pixels in every case.
    ASSERT_TRUE(material->emission.image() && material->emission.image()->image);
    // The image factor's fourth component is 1 in every case.
    EXPECT_EQ(material->emission.imageFactor, cases[i].imageFactor);
    EXPECT_DOUBLE_EQ(material->emission.intensity, cases[i].intensity);
  }
}

TEST(GltfSceneConversionTest, EmbeddedMetalRoughnessImageIsSplitIntoItsChannels) {
  image::RgbaImage pixels(2, 1);
  for (int x = 0; x < 2; ++x) {
    std::uint8_t* p = pixels.pixel(x, 0);
    p[0] = 10;  // occlusion
    p[1] = 20;  // roughness
    p[2] = 30;  // metalness
    p[3] = 255;
  }

  GltfDocumentBuilder builder;
  const int mesh = builder.addTriangleMesh();
  builder.addEmbeddedImage(image::encodePng(pixels), "image/png");
  auto& manifest = builder.manifest();
  manifest["materials"] = nlohmann::json::array(
      {{{"pbrMetallicRoughness", {{"metallicRoughnessTexture", {{"index", 0}}}}}}});
  manifest["meshes"][mesh]["primitives"][0]["material"] = 0;
  builder.setScene({builder.addNode({{"mesh", mesh}})});

  const auto scene = convert(builder);
  const auto material = scene->rootNode()->children()[0]->geometry()->materials()[0];
  // Metalness and roughness each get an image property from the one texture.
  ASSERT_TRUE(material->metalness.image() && material->metalness.image()->image);
  ASSERT_TRUE(material->roughness.image() && material->roughness.image()->image);
  // Red sampled from metalness is the source's blue, 30, and from roughness the source's green,
  // 20, while the source alpha of 255 is kept.
  EXPECT_EQ(sampledTexel(material->metalness, 1, 0)[0], 30);
  EXPECT_EQ(sampledTexel(material->roughness, 1, 0)[0], 20);
  EXPECT_EQ(sampledTexel(material->roughness, 0, 0)[3], 255);
  // One image, shared by both properties.
  EXPECT_EQ(material->metalness.image()->image, material->roughness.image()->image);
}

}  // namespace
}  // namespace orvanel::import::gltf

namespace orvanel::import::gltf {
namespace {

// A sampler's filters reach every property its texture fills; the mipmap half of a minification
// filter becomes the mip filter, and what a sampler leaves out (or a texture without a sampler)
// is filtered linearly within and between levels.
TEST(GltfSceneConversionTest, SamplerFiltersReachTheProperties) {
  constexpr sg::FilterMode none = sg::FilterMode::none;
  constexpr sg::FilterMode nearest = sg::FilterMode::nearest;
  constexpr sg::FilterMode linear = sg::FilterMode::linear;
  struct Case {
    const char* name;
    nlohmann::json sampler;  // null: the texture has no sampler
    sg::FilterMode minification, mip, magnification;
  };
  // 9728 and 9729 are glTF's NEAREST and LINEAR, and 9984 to 9987 are the four mipmap
  // combinations. A filter without a mipmap half leaves the mip filter at none, and a missing
  // magFilter falls back to linear.
  const Case cases[] = {
      {"nearest", {{"minFilter", 9728}, {"magFilter", 9728}}, nearest, none, nearest},
      {"linear", {{"minFilter", 9729}, {"magFilter", 9729}}, linear, none, linear},
      {"nearest mipmap nearest", {{"minFilter", 9984}}, nearest, nearest, linear},
      {"linear mipmap nearest", {{"minFilter", 9985}}, linear, nearest, linear},
      {"nearest mipmap linear", {{"minFilter", 9986}}, nearest, linear, linear},
      {"linear mipmap linear", {{"minFilter", 9987}, {"magFilter", 9728}}, linear, linear, nearest},
      {"unset", nlohmann::json::object(), linear, linear, linear},
      {"no sampler", nullptr, linear, linear, linear},
  };
  GltfDocumentBuilder builder;
  auto& manifest = builder.manifest();
  // The single image is never found beside the model, yet the filters still reach the properties.
  manifest["images"] = nlohmann::json::array({{{"uri", "missing.png"}}});
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  std::vector<int> nodes;
  for (const Case& c : cases) {
    nlohmann::json texture = {{"source", 0}};
    if (!c.sampler.is_null()) {
      // The sampler's index is the array's size before the push; a missing samplers member counts
      // as empty.
      texture["sampler"] = manifest["samplers"].size();
      manifest["samplers"].push_back(c.sampler);
    }
    const int index = static_cast<int>(manifest["textures"].size());
    manifest["textures"].push_back(texture);
    // Each case gets its own texture and material, and that texture fills both base colour and
    // normal.
    manifest["materials"].push_back(
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", index}}}}},
         {"normalTexture", {{"index", index}}}});
    const int material = static_cast<int>(manifest["materials"].size()) - 1;
    nodes.push_back(builder.addNode({{"mesh", builder.addMesh(positions, -1, 4, material)}}));
  }
  builder.setScene(nodes);
  const auto scene = convert(builder);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto material = scene->rootNode()->children()[i]->geometry()->materials()[0];
    // Both properties must carry the same three filters from the one sampler.
    for (const sg::MaterialProperty* property : {&material->diffuse, &material->normal}) {
      EXPECT_EQ(property->minificationFilter, cases[i].minification);
      EXPECT_EQ(property->mipFilter, cases[i].mip);
      EXPECT_EQ(property->magnificationFilter, cases[i].magnification);
    }
  }
}

}  // namespace
}  // namespace orvanel::import::gltf
