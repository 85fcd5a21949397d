// Explicit poses through the built executable: a turned part on one PNG, a contact-4 pose page
// and pose-series directories.

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/fs/owned_directory.h"
#include "support/example_model_file.h"
#include "support/executable_run.h"
#include "support/rendered_image_inspection.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using testing::boundsOfPixelsUnlike;
using testing::ExecutableRun;
using testing::pixelAt;
using testing::readPng;

// Each test gets its own temporary scratch folder holding a `tmp` folder and the hinged box model.
// `scratch_` is a member initializer, so it exists before `SetUp` writes into it.
class PoseRenderEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created before any run because the program's TMPDIR points here.
    stdfs::create_directory(tmp());
    model_ = testing::writeHingedBoxGlb(root());
  }

  stdfs::path root() const { return scratch_.path(); }
  stdfs::path tmp() const { return root() / "tmp"; }

  // Puts the model path first, then the options. It replaces any environment in `runOptions` with
  // TMPDIR set to the test's `tmp` folder and the Mesa shader cache disabled, and allows up to 300
  // seconds.
  ExecutableRun run(std::vector<std::string> options,
                    testing::ExecutableRunOptions runOptions = {}) {
    std::vector<std::string> arguments = {model_.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // No shader cache: the driver writes no files of its own beside the program's.
    runOptions.environment = {{"TMPDIR", tmp().string()}, {"MESA_SHADER_CACHE_DISABLE", "true"}};
    runOptions.timeout = std::chrono::seconds(300);
    ExecutableRun result = testing::runExecutable(ORVANEL_EXECUTABLE, arguments, runOptions);
    // If the program left its shared import folder behind, it must be empty, whatever the run's
    // outcome.
    const stdfs::path shared = tmp() / "Orvanel3DRender";
    if (stdfs::exists(shared)) {
      EXPECT_TRUE(stdfs::is_empty(shared));
    }
    return result;
  }

  // Pose i gets the id "open-<30·i>" and turns DoorPivot by −30·i degrees about local y. With
  // three poses that is 0, −30 and −60. An existing file of the same name is overwritten.
  stdfs::path writePoseFile(const std::string& name, int poseCount) {
    nlohmann::json poses = nlohmann::json::array();
    for (int i = 0; i < poseCount; ++i) {
      poses.push_back(
          {{"id", "open-" + std::to_string(i * 30)},
           {"label", "Door at " + std::to_string(i * 30)},
           {"rotations", {{{"selector", "DoorPivot"}, {"local_degrees", {{"y", -30.0 * i}}}}}}});
    }
    const stdfs::path file = root() / name;
    std::ofstream(file) << nlohmann::json{
        {"schema", "org.orvanel.orvanel-render.poses"},
        {"version", 1},
        {"poses", poses}}.dump();
    return file;
  }

 private:
  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("pose-e2e-");
  stdfs::path model_;
};

// Collects only the file names of direct entries, so a comparison against a set ignores listing
// order.
std::set<std::string> namesIn(const stdfs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A pixel counts as door when it is not fully transparent and its red exceeds its blue by more
// than 40. For example, (200, 50, 100, 255) counts, while white (255, 255, 255, 255) does not.
bool isDoorColour(const std::array<int, 4>& p) {
  return p[3] > 0 && p[0] > p[2] + 40;
}

TEST_F(PoseRenderEndToEndTest, RotatePartMovesOnlyTheMovingPart) {
  const std::vector<std::string> camera = {
      "--width",         "320",      "--height",     "240",    "--camera-position", "2,3,6",
      "--camera-target", "0,0.75,0", "--background", "#ffffff"};
  auto renderWith = [&](const std::string& name, const std::string& degrees) {
    std::vector<std::string> options = {"--output", (root() / name).string(), "--rotate-part",
                                        "DoorPivot", "y=" + degrees};
    options.insert(options.end(), camera.begin(), camera.end());
    const ExecutableRun result = run(options);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    return readPng(root() / name);
  };
  // 360 degrees is a full turn, giving the closed door. −70 swings it open, and the camera stays
  // the same for both pictures.
  const image::RgbaImage closed = renderWith("closed.png", "360");
  const image::RgbaImage open = renderWith("open.png", "-70");
  ASSERT_EQ(closed.width, 320);
  ASSERT_EQ(open.width, 320);
  int doorMoved = 0;
  int comparedElsewhere = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto a = pixelAt(closed, x, y);
      const auto b = pixelAt(open, x, y);
      // Pixels that change between door and not-door count as moved. Pixels that are non-door in
      // both pictures must match exactly. Pixels that are door in both are not compared.
      if (isDoorColour(a) != isDoorColour(b)) {
        ++doorMoved;
      } else if (!isDoorColour(a)) {
        ++comparedElsewhere;
        ASSERT_EQ(a, b) << "fixed part or background changed at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(doorMoved, 500);
  EXPECT_GT(comparedElsewhere, 10000);
}

TEST_F(PoseRenderEndToEndTest, MeshVertexPointsSitOnThePosedPart) {
  // A tall, narrow view along +X through where the tip of the door swung 60 degrees open is;
  // the closed box is out of sight, so red vertex points there belong to the posed door.
  const stdfs::path output = root() / "mesh.png";
  const ExecutableRun result =
      run({"--output", output.string(), "--surface", "mesh", "--rotate-part", "DoorPivot", "y=-60",
           "--width", "128", "--height", "1024", "--camera-position", "-6,0.75,2.45",
           "--camera-target", "0,0.75,2.45", "--fov", "40", "--background", "#ffffff"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const image::RgbaImage page = readPng(output);
  // Dark pixels in every channel count as mesh lines. Strongly red pixels with low green and blue
  // count as vertex points.
  const int lines = testing::countPixels(
      page, [](const std::array<int, 4>& p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; });
  const int points = testing::countPixels(
      page, [](const std::array<int, 4>& p) { return p[0] > 200 && p[1] < 100 && p[2] < 100; });
  EXPECT_GT(lines, 100);
  EXPECT_GE(points, 16);  // four corners of the door's tip edge
}

TEST_F(PoseRenderEndToEndTest, ContactFourPoseRenderFillsItsFourCells) {
  const stdfs::path output = root() / "pose-sheet.png";
  const ExecutableRun result =
      run({"--output", output.string(), "--layout", "contact-4", "--width", "512", "--height",
           "512", "--rotate-part", "DoorPivot", "y=-45", "--background", "#202020"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const image::RgbaImage page = readPng(output);
  ASSERT_EQ(page.width, 512);
  const std::array<int, 4> background = {0x20, 0x20, 0x20, 255};
  for (int cell = 0; cell < 4; ++cell) {
    // Cell n of the 2 × 2 grid of 256-pixel cells starts at ((n % 2) · 256, (n / 2) · 256). For
    // example, cell 3 starts at (256, 256).
    const int left = (cell % 2) * 256;
    const int top = (cell / 2) * 256;
    const auto drawn = boundsOfPixelsUnlike(page, background,
                                            testing::PixelBounds{left, top, left + 255, top + 255});
    EXPECT_TRUE(drawn) << "cell " << cell << " is empty";
  }
}

TEST_F(PoseRenderEndToEndTest, PoseSeriesOfThreePages) {
  const stdfs::path poses = writePoseFile("poses.json", 3);
  const stdfs::path target = root() / "out" / "series";
  // Tiles of 8192 x 1025 leave room for one pose per page.
  const ExecutableRun result =
      run({"--output-directory", target.string(), "--pose-file", poses.string(), "--tile-width",
           "8192", "--tile-height", "1025"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(namesIn(target), (std::set<std::string>{"contact-sheet.json", "page-0001.png",
                                                    "page-0002.png", "page-0003.png"}));
  // The parent holds only the finished series, so no staging folder remains beside it.
  EXPECT_EQ(namesIn(root() / "out"), std::set<std::string>{"series"});

  std::ifstream in(target / "contact-sheet.json");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // The index ends with exactly one newline: the last character is a newline and the one before it
  // is not.
  EXPECT_NE(text[text.size() - 2], '\n');
  const nlohmann::json index = nlohmann::json::parse(text);
  EXPECT_EQ(index["model_filename"], "hinged-box.glb");
  EXPECT_EQ(index["tile_width"], 8192);
  ASSERT_EQ(index["pages"].size(), 3u);
  for (int page = 0; page < 3; ++page) {
    const auto& entry = index["pages"][static_cast<std::size_t>(page)];
    EXPECT_EQ(entry["file"], "page-000" + std::to_string(page + 1) + ".png");
    ASSERT_EQ(entry["cells"].size(), 1u);
    EXPECT_EQ(entry["cells"][0]["pose_index"], page);
    const image::RgbaImage png = readPng(target / entry["file"].get<std::string>());
    EXPECT_EQ(png.width, 8192);
    EXPECT_EQ(png.height, 1025);
  }
  const auto& rotation = index["poses"][2]["rotations"][0];
  EXPECT_EQ(rotation["requested_local_degrees"]["y"], -60.0);
  // Pose 2 requests −60 degrees, which is reported normalized as −60 + 360 = 300.
  EXPECT_EQ(rotation["normalized_local_degrees"]["y"], 300.0);
  EXPECT_EQ(rotation["selector"], "path:gltf:0/gltf:2");
}

TEST_F(PoseRenderEndToEndTest, ExistingTargetIsRefusedUntouched) {
  const stdfs::path folder = root() / "series";
  stdfs::create_directory(folder);
  std::ofstream(folder / "mine.txt") << "keep";
  const stdfs::path file = root() / "series.txt";
  std::ofstream(file) << "keep";
  for (const stdfs::path& target : {folder, file}) {
    SCOPED_TRACE(target.filename().string());
    const ExecutableRun result =
        run({"--output-directory", target.string(), "--rotate-part", "DoorPivot", "y=-30",
             "--tile-width", "128", "--tile-height", "128"});
    // Both an existing folder and an existing file as the target end the run with status 1.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("already exists"), std::string::npos)
        << result.standardError;
    // The root holds only what `SetUp` and this test created, so the refused run made nothing of
    // its own.
    EXPECT_EQ(namesIn(root()),
              (std::set<std::string>{"hinged-box.glb", "series", "series.txt", "tmp"}));
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"mine.txt"});
    for (const stdfs::path& kept : {folder / "mine.txt", file}) {
      std::ifstream in(kept);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    }
  }
}

TEST_F(PoseRenderEndToEndTest, FailureWritingPageTwoLeavesNeitherTargetNorStaging) {
  const stdfs::path poses = writePoseFile("poses.json", 3);
  // Tiles of 1025 x 8192 leave room for one pose per page. The one camera looks along +X past
  // the front of the closed box, through a slit of about 0.5 wide where the door swings: page 1
  // (door closed) is background only, page 2 (door at -30 degrees) shows the door.
  auto options = [&](const stdfs::path& target) {
    return std::vector<std::string>{"--output-directory",
                                    target.string(),
                                    "--pose-file",
                                    poses.string(),
                                    "--tile-width",
                                    "1025",
                                    "--tile-height",
                                    "8192",
                                    "--camera-position",
                                    "-6,0.75,1.6",
                                    "--camera-target",
                                    "0,0.75,1.6",
                                    "--fov",
                                    "40"};
  };
  const stdfs::path measured = root() / "measured" / "series";
  // An unlimited first run measures the page sizes the limit is chosen from.
  const ExecutableRun first = run(options(measured));
  ASSERT_EQ(first.exitStatus, 0) << first.standardError;
  const auto pageOne = stdfs::file_size(measured / "page-0001.png");
  const auto pageTwo = stdfs::file_size(measured / "page-0002.png");
  // Every file the program writes before page 2 (the staged model, page 1) fits in the limit;
  // page 2 does not, and its write fails with EFBIG.
  ASSERT_LT(pageOne, pageTwo) << "the poses no longer make page 2 the larger page";
  // The staged copy of the model must also fit under the limit, or the failure would come before
  // page 2.
  ASSERT_GE(pageOne, stdfs::file_size(root() / "hinged-box.glb"));

  const stdfs::path parent = root() / "out";
  stdfs::create_directory(parent);
  std::ofstream(parent / "keep.txt") << "keep";
  // SIGXFSZ keeps its default action in the child: the program itself must ignore it.
  testing::ExecutableRunOptions limited;
  // Page 1 exactly fits the limit, and the larger page 2 exceeds it.
  limited.fileSizeLimit = pageOne;
  limited.childIgnoresFileSizeSignal = false;
  const ExecutableRun failed = run(options(parent / "series"), limited);
  EXPECT_EQ(failed.exitStatus, 1);
  // `rfind` at position 0 returning 0 means standard error starts with the program's prefix.
  EXPECT_EQ(failed.standardError.rfind("orvanel-render: ", 0), 0u) << failed.standardError;
  EXPECT_NE(failed.standardError.find("File too large"), std::string::npos) << failed.standardError;
  // Neither the target nor any staging folder is left in the parent; only the pre-existing file
  // remains, unchanged.
  EXPECT_EQ(namesIn(parent), std::set<std::string>{"keep.txt"});
  std::ifstream in(parent / "keep.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

TEST_F(PoseRenderEndToEndTest, AnInterruptedSeriesLeavesNothingBehind) {
  const stdfs::path parent = root() / "out";
  stdfs::create_directory(parent);
  std::ofstream(parent / "keep.txt") << "keep";
  // Interrupts once the staging folder holds its first page, while later pages are still to
  // come. A run that finished first is retried with more pages, so a fast machine only costs
  // time.
  auto firstPageStaged = [&] {
    // The error_code overloads keep a folder that vanishes mid-scan from throwing inside the
    // polling check.
    std::error_code error;
    for (const auto& entry : stdfs::directory_iterator(parent, error)) {
      if (entry.is_directory(error) && stdfs::exists(entry.path() / "page-0001.png", error)) {
        return true;
      }
    }
    return false;
  };
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    bool interrupted = false;
    // Tries 12, 24, 48 and then 96 poses, so there are at most four runs per signal before the
    // final expectation fails.
    for (int poseCount = 12; poseCount <= 96 && !interrupted; poseCount *= 2) {
      const stdfs::path poses = writePoseFile("poses.json", poseCount);
      testing::ExecutableRunOptions interrupt;
      interrupt.sendSignalWhen = firstPageStaged;
      interrupt.signalToSend = signal;
      const ExecutableRun result =
          run({"--output-directory", (parent / "series").string(), "--pose-file", poses.string(),
               "--tile-width", "8192", "--tile-height", "1025"},
              interrupt);
      // A series in place means the run won the race. It is removed so the next, longer attempt
      // starts from an empty parent.
      if (stdfs::exists(parent / "series")) {
        // The series was in place before the signal came, which may then have ended the run.
        EXPECT_TRUE(result.exitStatus == 0 || result.terminatingSignal == signal);
        stdfs::remove_all(parent / "series");
        continue;
      }
      interrupted = true;
      // An interrupted run must end by the same signal, print nothing and leave only `keep.txt` in
      // the parent.
      EXPECT_EQ(result.terminatingSignal, signal) << result.standardError;
      EXPECT_EQ(result.standardError, "");
      EXPECT_EQ(namesIn(parent), std::set<std::string>{"keep.txt"});
    }
    EXPECT_TRUE(interrupted) << "every run finished before the signal";
  }
}

}  // namespace
}  // namespace orvanel
