// The articulation check of a load through the built executable: the diagnostics each hinged
// model prints, in order, and part inventories that the check leaves exactly as they were.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../tools/hinged_box_glb.h"
#include "platform/fs/owned_directory.h"
#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
#include "support/hinged_box_fbx_fixture.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;

const std::string kRigidUnavailable =
    "orvanel-render: info [articulation.rigid-unavailable]: Starre Gelenksteuerung ist für "
    "animierte, geskinte oder deformierte Modelle nicht verfügbar.\n";
const std::string kHierarchyInvalid =
    "orvanel-render: warning [articulation.hierarchy-invalid]: Die Gelenkhierarchie ist nicht "
    "eindeutig oder stimmt nicht mit der Beschreibung überein.\n";
const std::string kFbxHierarchyHidden =
    "orvanel-render: warning [fbx.material-resource]: FBX authored hierarchy is not exposed for "
    "rigid articulation because the file contains animation, skinning, morph targets, or cached "
    "deformation.\n";
const std::string kStaticFrame =
    "orvanel-render: info [gltf.animation-static-frame]: glTF animations were loaded as a static "
    "render frame.\n";

// The names and extras of one generated hinge: Root with Body and the pivot, the door under the
// pivot unless `doorUnderRoot`, and options that change or break the hinge in one way each.
struct HingeModel {
  std::string pivotName = "DoorPivot";
  bool secondPivot = false;
  bool doorUnderRoot = false;
  bool knobBelowDoor = false;
  std::size_t chainBelowDoor = 0;  // empty links below the door
  bool twoPrimitiveDoor = false;   // the door's mesh has two primitives (two unnamed child nodes)
  bool emptyUnderPivot = false;    // an empty node beside the door under the pivot
};

std::string hingeGlb(const HingeModel& model) {
  testing::GltfDocumentBuilder gltf;
  const int mesh = gltf.addTriangleMesh();
  const int body = gltf.addNode({{"name", "Body"}, {"mesh", mesh}});
  // An odd pivot rotation: restoring it by anything but its own matrix shows in the listing.
  json pivot = {{"name", model.pivotName},
                {"translation", {-0.95, 0.75, 0.8}},
                {"rotation", {0.0, 0.19866933079506122, 0.0, 0.9800665778412416}}};
  std::vector<int> pivotChildren;
  int doorMesh = mesh;
  if (model.twoPrimitiveDoor) {
    doorMesh = gltf.addTriangleMesh();
    json& primitives = gltf.manifest()["meshes"][doorMesh]["primitives"];
    primitives.push_back(primitives[0]);
  }
  json door = {{"name", "Door"}, {"mesh", doorMesh}, {"translation", {0.95, 0.0, 0.05}}};
  std::vector<int> doorChildren;
  if (model.knobBelowDoor) {
    doorChildren.push_back(gltf.addNode({{"name", "Knob"}, {"mesh", mesh}}));
  }
  if (model.chainBelowDoor > 0) {
    int below = -1;
    for (std::size_t i = model.chainBelowDoor; i-- > 0;) {
      json link = {{"name", "Link " + std::to_string(i)}, {"translation", {0.0, 0.001, 0.0}}};
      if (below >= 0)
        link["children"] = {below};
      below = gltf.addNode(link);
    }
    doorChildren.push_back(below);
  }
  if (!doorChildren.empty())
    door["children"] = doorChildren;
  const int doorNode = gltf.addNode(door);
  std::vector<int> rootChildren{body};
  if (model.doorUnderRoot) {
    rootChildren.push_back(doorNode);
  } else {
    pivotChildren.push_back(doorNode);
  }
  if (model.emptyUnderPivot) {
    pivotChildren.push_back(gltf.addNode({{"name", "Spacer"}}));
  }
  if (!pivotChildren.empty())
    pivot["children"] = pivotChildren;
  rootChildren.push_back(gltf.addNode(pivot));
  if (model.secondPivot) {
    const int lid = gltf.addNode({{"name", "Lid"}, {"mesh", mesh}});
    rootChildren.push_back(gltf.addNode({{"name", "LidPivot"}, {"children", {lid}}}));
  }
  gltf.setScene({gltf.addNode({{"name", "CabinetRoot"}, {"children", rootChildren}})});
  return gltf.glb();
}

class ArticulationEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { stdfs::create_directory(scratch_.path() / "tmp"); }

  stdfs::path write(const std::string& name, const std::string& bytes) {
    const stdfs::path file = scratch_.path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  testing::ExecutableRun run(const std::vector<std::string>& arguments) {
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", (scratch_.path() / "tmp").string()}};
    options.timeout = std::chrono::minutes(5);
    return testing::runExecutable(ORVANEL_EXECUTABLE, arguments, options);
  }

  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("articulation-e2e-");
};

TEST_F(ArticulationEndToEndTest, EachModelPrintsExactlyItsArticulationLines) {
  const auto glbBytes = [](const examples::HingedBoxOptions& options) {
    const auto bytes = examples::makeHingedBoxGlb(options);
    return std::string(bytes.begin(), bytes.end());
  };
  struct Case {
    const char* file;
    std::string bytes;
    std::string standardError;
  };
  const Case cases[] = {
      {"hinge.glb", hingeGlb({}), ""},
      {"hinged-box.glb", glbBytes({}), ""},
      {"hinged-box.fbx", testing::hingedBoxFbx().ascii(), ""},
      {"no-pivot.glb", hingeGlb({.pivotName = "DoorHinge"}), ""},
      {"two-pivots.glb", hingeGlb({.secondPivot = true}), ""},
      {"door-outside-pivot.glb", hingeGlb({.doorUnderRoot = true}), ""},
      {"knob-below-door.glb", hingeGlb({.knobBelowDoor = true}), kHierarchyInvalid},
      {"two-primitive-door.glb", hingeGlb({.twoPrimitiveDoor = true}), ""},
      {"empty-under-pivot.glb", hingeGlb({.emptyUnderPivot = true}), kHierarchyInvalid},
      {"deep-chain.glb", hingeGlb({.chainBelowDoor = 2000}), ""},
      {"animated.glb", glbBytes({.withAnimation = true}), kStaticFrame + kRigidUnavailable},
      {"animated.fbx", testing::hingedBoxFbx({.withAnimation = true}).ascii(),
       kFbxHierarchyHidden + kRigidUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const stdfs::path model = write(c.file, c.bytes);
    const testing::ExecutableRun listed = run({model.string(), "--list-parts"});
    EXPECT_EQ(listed.exitStatus, 0);
    EXPECT_EQ(listed.standardError, c.standardError);
    const stdfs::path image = scratch_.path() / (std::string(c.file) + ".png");
    const testing::ExecutableRun rendered =
        run({model.string(), "--output", image.string(), "--width", "64", "--height", "64"});
    EXPECT_EQ(rendered.exitStatus, 0);
    EXPECT_EQ(rendered.standardError, c.standardError);
    EXPECT_TRUE(stdfs::exists(image));
  }
}

// Renaming the pivot turns the check off; apart from that name the inventories must agree
// byte for byte, so the check left the pivot's transform exactly as authored.
TEST_F(ArticulationEndToEndTest, ListingIsUnchangedByTheCheck) {
  const testing::ExecutableRun checked =
      run({write("checked.glb", hingeGlb({})).string(), "--list-parts"});
  const testing::ExecutableRun unchecked =
      run({write("unchecked.glb", hingeGlb({.pivotName = "DoorHingX"})).string(), "--list-parts"});
  ASSERT_EQ(checked.exitStatus, 0);
  ASSERT_EQ(unchecked.exitStatus, 0);
  std::string renamed = unchecked.standardOutput;
  for (std::size_t at = renamed.find("DoorHingX"); at != std::string::npos;
       at = renamed.find("DoorHingX", at)) {
    renamed.replace(at, 9, "DoorPivot");
  }
  // Both files have the same size, so only the model hash differs besides the name.
  json a = json::parse(checked.standardOutput);
  json b = json::parse(renamed);
  a.erase("model_sha256");
  b.erase("model_sha256");
  EXPECT_EQ(a, b);
  EXPECT_NE(checked.standardOutput.find("\"DoorPivot\""), std::string::npos);
}

}  // namespace
}  // namespace orvanel
