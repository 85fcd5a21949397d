// --list-parts through the built executable, as a user runs it.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../tools/hinged_box_glb.h"
#include "platform/fs/owned_directory.h"
#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
#include "support/hinged_box_fbx_fixture.h"
#include "support/obj_box_writer.h"
#include "support/ply_box_writer.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

// Each test gets its own temporary directory, which holds the written models and a private tmp
// directory passed to the executable as TMPDIR.
class ListPartsEndToEndTest : public ::testing::Test {
 protected:
  // Created before any run, so TMPDIR names a directory that exists.
  void SetUp() override { stdfs::create_directory(scratch_.path() / "tmp"); }

  // The output stream is a temporary, so it is flushed and closed at the end of the statement,
  // before the path is returned and the executable reads the file.
  stdfs::path writeModel(const std::string& name, const examples::HingedBoxOptions& options) {
    const stdfs::path file = scratch_.path() / name;
    const auto bytes = examples::makeHingedBoxGlb(options);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  stdfs::path writeText(const std::string& name, const std::string& text) {
    const stdfs::path file = scratch_.path() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  // Runs the built executable on the model with --list-parts, with TMPDIR set to the scratch tmp
  // so temporary files it makes land where the test can look.
  testing::ExecutableRun listParts(const stdfs::path& model) {
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", (scratch_.path() / "tmp").string()}};
    testing::ExecutableRun run =
        testing::runExecutable(ORVANEL_EXECUTABLE, {model.string(), "--list-parts"}, options);
    // The program's directory under that tmp must exist and be empty afterwards, so a listing
    // leaves no temporary files behind; is_empty throws when the path is missing.
    EXPECT_TRUE(stdfs::is_empty(scratch_.path() / "tmp" / "Orvanel3DRender"));
    return run;
  }

  // Read in binary so line endings are compared byte for byte; a missing file gives an empty
  // string, which callers reject with ASSERT_FALSE.
  static std::string golden(const std::string& name) {
    std::ifstream in(std::string(ORVANEL_FIXTURES_DIR "/parts/") + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  // Made for each fixture instance, so every test starts in a fresh directory.
  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("list-parts-e2e-");
};

TEST_F(ListPartsEndToEndTest, HingedBoxInventoryIsTheGoldenDocument) {
  const testing::ExecutableRun run = listParts(writeModel("hinged-box.glb", {}));
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  std::ifstream golden(ORVANEL_FIXTURES_DIR "/parts/hinged-box.parts.json", std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(golden)), {});
  ASSERT_FALSE(expected.empty());
  // The whole standard output must equal the golden file, including its formatting and final
  // newline.
  EXPECT_EQ(run.standardOutput, expected);
  EXPECT_TRUE(run.standardError.empty()) << run.standardError;
}

TEST_F(ListPartsEndToEndTest, CamerasAreLeftOutAndAnimationBlocksEveryPart) {
  struct Case {
    const char* name;
    examples::HingedBoxOptions options;
    std::size_t partCount;
    const char* blockReason;  // null: rotatable
  };
  // A camera is left out and four parts are still listed; animation keeps all four but marks each
  // as not rotatable with this reason, and rotatable parts carry no reason key at all.
  const Case cases[] = {
      {"with-camera.glb", {.withCamera = true}, 4, nullptr},
      {"animated.glb", {.withAnimation = true}, 4, "model-has-animation-or-deformation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ExecutableRun run = listParts(writeModel(c.name, c.options));
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const nlohmann::json document = nlohmann::json::parse(run.standardOutput);
    ASSERT_EQ(document["parts"].size(), c.partCount);
    for (const nlohmann::json& part : document["parts"]) {
      EXPECT_NE(part["original_name"], "ViewCamera");
      EXPECT_EQ(part["rotatable"], c.blockReason == nullptr);
      if (c.blockReason) {
        EXPECT_EQ(part["rotation_block_reason"], c.blockReason);
      } else {
        EXPECT_FALSE(part.contains("rotation_block_reason"));
      }
    }
  }
}

TEST_F(ListPartsEndToEndTest, AsciiFbxHingedBoxInventoriesAreTheGoldenDocuments) {
  // The plain box; a camera beside it whose child is listed with the camera's path as parent;
  // an animated door, for which the builder flattens the scene and every part is blocked.
  struct Case {
    const char* model;
    testing::HingedBoxFbxOptions options;
    const char* golden;
  };
  const Case cases[] = {
      {"hinged-box.fbx", {}, "hinged-box.fbx.parts.json"},
      {"with-camera.fbx", {.withCamera = true}, "hinged-box-camera.fbx.parts.json"},
      {"animated.fbx", {.withAnimation = true}, "hinged-box-animated.fbx.parts.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string expected = golden(c.golden);
    ASSERT_FALSE(expected.empty());
    // The FBX fixture is written as ASCII text, so it goes through writeText rather than
    // writeModel.
    const testing::ExecutableRun run =
        listParts(writeText(c.model, testing::hingedBoxFbx(c.options).ascii()));
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, expected);
  }
}

TEST_F(ListPartsEndToEndTest, OtherFormatsAreRefusedAfterTheyLoad) {
  // The format is the listing's first check: every other format that loads fails with it, and
  // nothing reaches standard output.
  testing::GltfDocumentBuilder gltf;
  gltf.setScene({gltf.addNode({{"name", "Tri"}, {"mesh", gltf.addTriangleMesh()}})});
  const std::string stl =
      "solid tri\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
      "endloop\nendfacet\nendsolid tri\n";
  // A minimal COLLADA scene holding one triangle node, enough for the loader to accept it.
  const std::string dae = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="tri" name="Tri"><mesh>
      <source id="tri-positions">
        <float_array id="tri-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
        <technique_common><accessor source="#tri-array" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common>
      </source>
      <vertices id="tri-vertices"><input semantic="POSITION" source="#tri-positions"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#tri-vertices" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene"><node id="node" name="Tri">
      <instance_geometry url="#tri"/>
    </node></visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
  struct Case {
    const char* model;
    std::string text;
    const char* format;
  };
  // Each format gets a small file that loads. Exit status 1 with empty standard output shows the
  // refusal comes before any listing is written, and the message names the format in upper case.
  const Case cases[] = {
      {"box.obj",
       testing::objBoxes({testing::ObjBox{"Box", glm::dvec3(-0.5), glm::dvec3(0.5), ""}}), "OBJ"},
      {"tri.stl", stl, "STL"},
      {"box.ply", testing::plyBox(), "PLY"},
      {"tri.dae", dae, "DAE"},
      {"tri.gltf", gltf.gltfWithDataUri(), "GLTF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const testing::ExecutableRun run = listParts(writeText(c.model, c.text));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.standardOutput.empty());
    // Searched for rather than compared, since standard error may hold other text; the two
    // newlines after the message are part of the match.
    EXPECT_NE(run.standardError.find(std::string("orvanel-render: Explicit part poses require a "
                                                 "hierarchy-preserving FBX or GLB model; got ") +
                                     c.format + ".\n\n"),
              std::string::npos)
        << run.standardError;
  }
}

}  // namespace
}  // namespace orvanel
