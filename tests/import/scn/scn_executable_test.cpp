// SCN models through the built executable: collected and synthetic archives render with visible
// geometry, parts are refused as for every format without addressable parts, and a damaged archive
// ends the run with a clear error.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fs/owned_directory.h"
#include "support/executable_run.h"
#include "support/obj_box_writer.h"
#include "support/rendered_image_inspection.h"
#include "support/scn_archive_writer.h"

namespace orvanel::import::scn {
namespace {

namespace stdfs = std::filesystem;

// The background passed as #FFFFFF, as RGBA; any pixel that differs from it counts as covered.
constexpr std::array<int, 4> kWhite = {255, 255, 255, 255};

// Each test gets its own temporary directory, scratch_. A "tmp" folder in it is handed to every
// run as TMPDIR.
class ScnExecutableTest : public ::testing::Test {
 protected:
  // scratch_ is initialised before SetUp runs, so root() already exists here.
  void SetUp() override { stdfs::create_directory(root() / "tmp"); }

  stdfs::path root() const { return scratch_.path(); }

  testing::ExecutableRun run(const std::vector<std::string>& arguments) {
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", (root() / "tmp").string()}};
    // Runs that hit the 300-second limit are reported, but the result is still returned to the
    // caller.
    options.timeout = std::chrono::seconds(300);
    testing::ExecutableRun result = testing::runExecutable(ORVANEL_EXECUTABLE, arguments, options);
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  // Renders the model over white and answers how many pixels show something else.
  int coveredPixels(const stdfs::path& model) {
    const stdfs::path output = root() / (model.stem().string() + ".png");
    const auto result = run({model.string(), "--output", output.string(), "--width", "256",
                             "--height", "256", "--background", "#FFFFFF"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    // Returning 0 makes the caller's "greater than" check fail as well, in addition to the
    // exit-status failure above.
    if (result.exitStatus != 0) {
      return 0;
    }
    // Any pixel not exactly opaque white counts, including the blended pixels at edges.
    return testing::countPixels(testing::readPng(output),
                                [](const std::array<int, 4>& p) { return p != kWhite; });
  }

 private:
  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("scn-e2e-");
};

// Every .scn file below the fixtures folder, searched recursively, must render. A missing or empty
// folder fails the test rather than passing with nothing checked.
TEST_F(ScnExecutableTest, CollectedArchivesRenderWithVisibleGeometry) {
  const stdfs::path folder = stdfs::path(ORVANEL_FIXTURES_DIR) / "scn";
  std::vector<stdfs::path> models;
  if (stdfs::is_directory(folder)) {
    for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() == ".scn") {
        models.push_back(entry.path());
      }
    }
  }
  ASSERT_FALSE(models.empty()) << "no collected SCN fixtures in " << folder;
  for (const stdfs::path& model : models) {
    // A thin model still covers well over a hundred pixels of 256 × 256.
    EXPECT_GT(coveredPixels(model), 100) << model;
  }
}

TEST_F(ScnExecutableTest, SyntheticMeshArchivesOfBothFormsRender) {
  for (const auto form : {testing::KeyedArchiveWriter::Form::keyedArchiver,
                          testing::KeyedArchiveWriter::Form::sceneKeyedArchiver}) {
    const stdfs::path model =
        root() /
        (form == testing::KeyedArchiveWriter::Form::keyedArchiver ? "ns-cube.scn" : "scn-cube.scn");
    testing::writeBytes(model, testing::scnCubeArchive(form));
    // The cube fills a good part of the auto-framed view.
    EXPECT_GT(coveredPixels(model), 256 * 256 / 10) << model;
  }
}

// The OBJ run supplies the reference message. Its "got OBJ." (8 characters) is replaced by "got
// SCN.", so the two refusals must match word for word apart from the format name.
TEST_F(ScnExecutableTest, ListingPartsIsRefusedAsForOtherFormatsWithoutParts) {
  const stdfs::path scn = root() / "cube.scn";
  testing::writeBytes(scn,
                      testing::scnCubeArchive(testing::KeyedArchiveWriter::Form::keyedArchiver));
  const stdfs::path obj = root() / "box.obj";
  {
    std::ofstream out(obj);
    testing::ObjBox box;
    box.name = "Box";
    out << testing::objBoxes({box});
  }
  const auto scnRun = run({scn.string(), "--list-parts"});
  const auto objRun = run({obj.string(), "--list-parts"});
  EXPECT_EQ(scnRun.exitStatus, 1);
  EXPECT_EQ(objRun.exitStatus, 1);
  // The SCN run must print no part list to standard output.
  EXPECT_TRUE(scnRun.standardOutput.empty());
  std::string expected = objRun.standardError;
  const auto at = expected.find("got OBJ.");
  ASSERT_NE(at, std::string::npos) << expected;
  expected.replace(at, 8, "got SCN.");
  EXPECT_EQ(scnRun.standardError, expected);
}

// The reference's relative path climbs two folders above the model. The rendering must still
// succeed from the triangle node alone, with the reference reported as a warning.
TEST_F(ScnExecutableTest, ReferencesOutsideTheImportDirectoryBecomeWarnings) {
  testing::KeyedArchiveWriter archive(testing::KeyedArchiveWriter::Form::keyedArchiver);
  const auto url = archive.object("NSURL", {{"NS.relative", archive.value("../../elsewhere.scn")}});
  const auto reference =
      testing::archiveNode(archive, "outside", {{"referenceURL", url}}, {}, "SCNReferenceNode");
  const auto mesh = testing::archiveTriangleMesh(archive, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  const stdfs::path model = root() / "refers.scn";
  testing::writeBytes(
      model, testing::archiveScene(
                 archive, {reference, testing::archiveNode(archive, "t", {{"geometry", mesh}})}));
  const auto result = run({model.string(), "--output", (root() / "refers.png").string()});
  // Exit status 0 shows the skipped reference does not end the run.
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_THAT(
      result.standardError,
      ::testing::HasSubstr("orvanel-render: warning [scene.reference-skipped]: The reference "
                           "node \"outside\" was left empty: its file ../../elsewhere.scn was "
                           "not found in the import directory (the folder that holds it can be "
                           "given with --asset-dir)."));
}

TEST_F(ScnExecutableTest, ArchivesThatReferenceNodesNameAreStagedWithTheModel) {
  // The lane decoration and the ball dispenser bring in the pins and balls beside them; only
  // the ball's texture, left on its author's desktop, is missing. The dispenser runs deep along
  // the line of sight, so the automatic camera leaves its near end past the picture's edge.
  const stdfs::path folder = stdfs::path(ORVANEL_FIXTURES_DIR) / "scn" / "bowling";
  const std::string missingTexture =
      "orvanel-render: warning [scene.texture-unavailable]: The texture "
      "../../../../../Desktop/bowlingBall.jpeg could not be used: The texture "
      "../../../../../Desktop/bowlingBall.jpeg was not found in the model's folders.\n";
  const std::string partlyOutside =
      "orvanel-render: warning [render.partly-outside]: The picture shows only part of the "
      "model: parts of it near the automatic camera reach past the edge of the picture. A "
      "contact sheet (--layout contact-6) or a camera of your own (--camera-position, "
      "--camera-preset) can show all of it.\n";
  // Each fixture's standard error is compared in full, so any extra warning fails the case.
  const struct {
    const char* name;
    std::string standardError;
  } cases[] = {
      {"laneDecor.scn", missingTexture},
      {"ballDispenser.scn", missingTexture + partlyOutside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result =
        run({(folder / c.name).string(), "--output", (root() / "out.png").string()});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, c.standardError);
  }
}

// The referenced cube lies in kit/props, beside kit/scenes where the model is. The path
// ../props/cube.scn reaches it only when kit is given as the asset directory.
TEST_F(ScnExecutableTest, AReferenceThatClimbsOutOfTheModelsFolderIsFoundInAnAssetDirectory) {
  testing::KeyedArchiveWriter archive(testing::KeyedArchiveWriter::Form::keyedArchiver);
  const auto url = archive.object("NSURL", {{"NS.relative", archive.value("../props/cube.scn")}});
  const auto reference =
      testing::archiveNode(archive, "prop", {{"referenceURL", url}}, {}, "SCNReferenceNode");
  stdfs::create_directories(root() / "kit" / "scenes");
  stdfs::create_directories(root() / "kit" / "props");
  const stdfs::path model = root() / "kit" / "scenes" / "main.scn";
  testing::writeBytes(model, testing::archiveScene(archive, {reference}));
  testing::writeBytes(root() / "kit" / "props" / "cube.scn",
                      testing::scnCubeArchive(testing::KeyedArchiveWriter::Form::keyedArchiver));

  // Without --asset-dir the run still succeeds, but it warns that the reference was not found.
  const auto alone = run({model.string(), "--output", (root() / "alone.png").string()});
  EXPECT_EQ(alone.exitStatus, 0);
  EXPECT_THAT(alone.standardError,
              ::testing::HasSubstr("its file ../props/cube.scn was not found in the import "
                                   "directory (the folder that holds it can be given with "
                                   "--asset-dir)"));
  const stdfs::path output = root() / "kit.png";
  const auto withKit = run({model.string(), "--output", output.string(), "--asset-dir",
                            (root() / "kit").string(), "--background", "#FFFFFF"});
  // With kit as the asset directory there must be no warning, and the cube must cover more than
  // 1000 pixels.
  EXPECT_EQ(withKit.exitStatus, 0);
  EXPECT_EQ(withKit.standardError, "");
  EXPECT_GT(testing::countPixels(testing::readPng(output),
                                 [](const std::array<int, 4>& p) { return p != kWhite; }),
            1000);
}

TEST_F(ScnExecutableTest, DamagedArchiveEndsTheRunWithAClearError) {
  auto bytes = testing::scnCubeArchive(testing::KeyedArchiveWriter::Form::sceneKeyedArchiver);
  // Removing the last 10 bytes damages the archive.
  bytes.resize(bytes.size() - 10);
  const stdfs::path model = root() / "damaged.scn";
  testing::writeBytes(model, bytes);
  const auto result = run({model.string(), "--output", (root() / "out.png").string()});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(
      result.standardError,
      ::testing::StartsWith("orvanel-render: The scene archive damaged.scn could not be read: "));
  // A failed read must leave no output picture behind.
  EXPECT_FALSE(stdfs::exists(root() / "out.png"));
}

}  // namespace
}  // namespace orvanel::import::scn
