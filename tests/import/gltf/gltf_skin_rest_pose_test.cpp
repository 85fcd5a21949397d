// A skinned glTF mesh is drawn where its skin puts it at the rest pose, not where its node would.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "import/gltf/gltf_scene_loader.h"
#include "import/gltf/gltf_scene_loader_error.h"
#include "platform/scene/node.h"
#include "support/gltf_document_builder.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::gltf {
namespace {

using testing::GltfDocumentBuilder;
using testing::TemporaryTestDirectory;

// Two joints: Root at the origin and Tip one unit up, turned a quarter about +Z. Four points:
// one on Root, one on Tip, one shared half and half (its Tip half in the second joint set) and
// one without any weight. The skinned node sits elsewhere, scaled unevenly: the skin alone
// places the mesh.
struct Rig {
  float tipWeight = 1.0f;     // weight of the point on Tip
  float sharedWeight = 0.5f;  // each half of the shared point
  bool inverseBindMatrices = true;
  std::int64_t tipJoint = 1;  // the joint the point on Tip names
};

GltfDocumentBuilder rig(const Rig& rig) {
  GltfDocumentBuilder builder;
  const int positions =
      builder.addFloats({0.1f, 0.5f, 0, 0.1f, 2, 0, 0.1f, 1.5f, 0, 0.2f, 0, 0}, "VEC3");
  const int normals = builder.addFloats({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, "VEC3");
  const int joints0 = builder.addIntegers(
      {0, 0, 0, 0, rig.tipJoint, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5121, "VEC4");
  const int weights0 = builder.addFloats(
      {1, 0, 0, 0, rig.tipWeight, 0, 0, 0, rig.sharedWeight, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
  const int joints1 =
      builder.addIntegers({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 5121, "VEC4");
  const int weights1 =
      builder.addFloats({0, 0, 0, 0, 0, 0, 0, 0, rig.sharedWeight, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
  const int mesh = builder.addMesh(positions, -1, 0, -1,
                                   {{"NORMAL", normals},
                                    {"JOINTS_0", joints0},
                                    {"WEIGHTS_0", weights0},
                                    {"JOINTS_1", joints1},
                                    {"WEIGHTS_1", weights1}});
  const int tip = builder.addNode(
      {{"name", "Tip"}, {"translation", {0, 1, 0}}, {"rotation", {0, 0, 0.70710678, 0.70710678}}});
  const int root = builder.addNode({{"name", "Root"}, {"children", {tip}}});
  const int skinned = builder.addNode({{"name", "Skinned"},
                                       {"mesh", mesh},
                                       {"skin", 0},
                                       {"translation", {5, 0, 0}},
                                       {"scale", {3, 1, 2}}});
  nlohmann::json skin = {{"joints", {root, tip}}};
  if (rig.inverseBindMatrices) {
    skin["inverseBindMatrices"] =
        builder.addFloats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,  // Root at the origin
                           1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                          "MAT4");
  }
  builder.manifest()["skins"] = {skin};
  builder.setScene({root, skinned});
  return builder;
}

ModelSceneLoadResult load(const GltfDocumentBuilder& builder) {
  TemporaryTestDirectory dir;
  return GltfSceneLoader::loadScene(dir.writeFile("rig.glb", builder.glb()), {}, ModelFormat::glb);
}

const sg::Node& skinnedNode(const ModelSceneLoadResult& result) {
  return *result.scene->rootNode()->children().at(1);
}

glm::dvec3 worldPosition(const sg::Node& node, std::size_t vertex) {
  const auto value = node.geometry()->firstSource(sg::GeometrySemantic::vertex)->vector(vertex);
  return glm::dvec3(node.worldTransform() * glm::dvec4(value[0], value[1], value[2], 1.0));
}

glm::dvec3 worldNormal(const sg::Node& node, std::size_t vertex) {
  const auto value = node.geometry()->firstSource(sg::GeometrySemantic::normal)->vector(vertex);
  const glm::dmat3 normalMatrix = glm::transpose(glm::inverse(glm::dmat3(node.worldTransform())));
  return glm::normalize(normalMatrix * glm::dvec3(value[0], value[1], value[2]));
}

void expectNear(const glm::dvec3& actual, const glm::dvec3& expected) {
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(actual[axis], expected[axis], 1e-5) << "axis " << axis;
  }
}

TEST(GltfSkinRestPoseTest, VerticesFollowTheirJointsNotTheSkinnedNode) {
  struct Case {
    const char* name;
    Rig rig;
    std::array<glm::dvec3, 3> expected;  // the points on Root, on Tip, and shared
  };
  const Case cases[] = {
      {"bound", {}, {{{0.1, 0.5, 0}, {-1, 1.1, 0}, {-0.2, 1.3, 0}}}},
      {"weights not summing to 1", {0.25f, 2.0f}, {{{0.1, 0.5, 0}, {-1, 1.1, 0}, {-0.2, 1.3, 0}}}},
      {"no inverse bind matrices",
       {1.0f, 0.5f, false},
       {{{0.1, 0.5, 0}, {-2, 1.1, 0}, {-0.7, 1.3, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModelSceneLoadResult result = load(rig(c.rig));
    const sg::Node& node = skinnedNode(result);
    for (std::size_t vertex = 0; vertex < 3; ++vertex) {
      SCOPED_TRACE(vertex);
      expectNear(worldPosition(node, vertex), c.expected[vertex]);
    }
    // A point without weight keeps the place its node gives it.
    expectNear(worldPosition(node, 3), {5.6, 0, 0});
    // Normals turn with their joints, whatever the node's uneven scale.
    expectNear(worldNormal(node, 0), {1, 0, 0});
    expectNear(worldNormal(node, 1), {0, 1, 0});
    // Still a skinned model for the statistics and the pose rules.
    ASSERT_TRUE(node.skinner());
    EXPECT_EQ(node.skinner()->bones.size(), 2u);
  }
}

TEST(GltfSkinRestPoseTest, AWeightedJointTheSkinLacksFailsTheLoad) {
  Rig unused;
  unused.tipJoint = 1;  // joint 9 appears beside it with weight 0: passed over
  EXPECT_NO_THROW(load(rig(unused)));

  Rig missing;
  missing.tipJoint = 2;
  try {
    load(rig(missing));
    FAIL() << "a weighted joint past the skin's joints was accepted";
  } catch (const GltfSceneLoaderError& error) {
    EXPECT_EQ(error.description(), "rig.glb could not be loaded as glTF.");
    EXPECT_EQ(error.underlyingDescription(),
              "glTF mesh 0 primitive 0 binds vertex 1 to joint 2, but skin 0 of glTF node 2 has 2 "
              "joints.");
  }
}

}  // namespace
}  // namespace orvanel::import::gltf
