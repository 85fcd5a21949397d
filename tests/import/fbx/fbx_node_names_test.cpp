// Naming rules of the FBX scene builder and its error values.
#include "import/fbx/fbx_node_names.h"
#include "import/fbx/fbx_scene_builder_error.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace orvanel::import::fbx {
namespace {

// One naming case: the node name, an optional mesh name, and the expected results of
// authoredNodeNameForFbxNode and sceneNodeNameForFbxNode.
struct NamingCase {
  const char* label;
  std::string nodeName;
  std::optional<std::string> meshName;  // no mesh when absent
  std::string authored;
  std::string flattened;
};

class FbxNodeNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(FbxNodeNaming, NamesAuthoredAndFlattenedNodes) {
  const NamingCase& c = GetParam();
  fbx::Scene scene;
  fbx::Node node;
  node.elementId = 7;
  node.name = c.nodeName;
  if (c.meshName) {
    fbx::Mesh mesh;
    mesh.name = *c.meshName;
    scene.meshes.push_back(mesh);
    // Index 0 refers to the one mesh just pushed into the scene.
    node.mesh = 0;
  }
  EXPECT_EQ(authoredNodeNameForFbxNode(scene, node), c.authored);
  EXPECT_EQ(sceneNodeNameForFbxNode(scene, node), c.flattened);
}

// Flattened names are "__fbx_", the element id 7 and "__", followed by the node name, else the
// mesh name, else "Mesh". The authored name falls back from node name to mesh name to "Node 7".
// Name bytes that are not UTF-8 count as no name, so the mesh name is used.
INSTANTIATE_TEST_SUITE_P(
    Names, FbxNodeNaming,
    ::testing::Values(
        NamingCase{"named node", "Door", std::string("DoorMesh"), "Door", "__fbx_7__Door"},
        NamingCase{"unnamed node of a named mesh", "", std::string("DoorMesh"), "DoorMesh",
                   "__fbx_7__DoorMesh"},
        NamingCase{"unnamed node of an unnamed mesh", "", std::string(""), "Node 7",
                   "__fbx_7__Mesh"},
        NamingCase{"unnamed node without a mesh", "", std::nullopt, "Node 7", "__fbx_7__Mesh"},
        NamingCase{"node name that is not UTF-8", "\xff\xfe", std::string("M\xc3\xa4sh"),
                   "M\xc3\xa4sh", "__fbx_7__M\xc3\xa4sh"}),
    testing::NamedByLabel());

// Identifiers are the index, a hyphen and the name; an unnamed stack gets "Animation" numbered
// from 1, so index 4 gives "Animation 5".
TEST(FbxNodeNames, IdentifiesStacksByIndexAndName) {
  fbx::AnimStack named;
  named.name = "Walk";
  fbx::AnimStack unnamed;
  EXPECT_EQ(animationIdentifierForStack(0, named), "0-Walk");
  EXPECT_EQ(animationIdentifierForStack(3, named), "3-Walk");
  EXPECT_EQ(animationIdentifierForStack(0, unnamed), "0-Animation 1");
  unnamed.name = "\xc3";  // cut UTF-8 counts as no name
  EXPECT_EQ(animationIdentifierForStack(4, unnamed), "4-Animation 5");
}

// stringFromFbx returns an empty optional for empty text and for invalid UTF-8, including overlong
// forms and surrogates.
TEST(FbxNodeNames, StringsMustBeNonEmptyUtf8) {
  EXPECT_EQ(stringFromFbx("Grüße"), "Grüße");
  EXPECT_FALSE(stringFromFbx(""));
  EXPECT_FALSE(stringFromFbx("\xc0\xaf"));      // overlong
  EXPECT_FALSE(stringFromFbx("\xed\xa0\x80"));  // surrogate
}

// Unreadable errors carry code 1 and missing geometry code 2. A description that is not UTF-8 is
// replaced by a fixed text, and a 600-character one is cut to 511 bytes.
TEST(FbxSceneBuilderError, CarriesDomainCodesAndGermanTexts) {
  const auto noGeometry = FbxSceneBuilderError::noGeometry();
  EXPECT_STREQ(noGeometry.domain(), "FbxFallbackSceneLoader");
  EXPECT_EQ(noGeometry.code(), 2);
  EXPECT_EQ(noGeometry.description(),
            "FBX wurde gelesen, enthaelt aber keine darstellbare Mesh-Geometrie.");
  const auto unreadable = FbxSceneBuilderError::unreadable("Corrupted FBX file.");
  EXPECT_EQ(unreadable.code(), 1);
  EXPECT_EQ(unreadable.description(), "Corrupted FBX file.");
  EXPECT_EQ(FbxSceneBuilderError::unreadable("\xff bad").description(),
            "FBX konnte nicht gelesen werden.");
  EXPECT_EQ(FbxSceneBuilderError::unreadable(std::string(600, 'x')).description().size(), 511u);
}

}  // namespace
}  // namespace orvanel::import::fbx
