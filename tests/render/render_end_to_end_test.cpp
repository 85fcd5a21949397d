// Runs the built executable as a user would and checks the PNG files it writes.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/fs/owned_directory.h"
#include "render/contact_sheet_geometry.h"
#include "support/example_model_file.h"
#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
#include "support/rendered_image_inspection.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using testing::boundsOfPixelsUnlike;
using testing::ExecutableRun;
using testing::pixelAt;
using testing::PixelBounds;
using testing::readPng;

constexpr std::array<int, 4> kClear = {0, 0, 0, 0};

class RenderEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stdfs::create_directory(tmp());
    model_ = testing::writeHingedBoxGlb(root());
  }

  stdfs::path root() const { return scratch_.path(); }
  stdfs::path tmp() const { return root() / "tmp"; }
  const stdfs::path& model() const { return model_; }

  ExecutableRun run(std::vector<std::string> arguments,
                    testing::ExecutableRunOptions options = {}) {
    options.environment.emplace_back("TMPDIR", tmp().string());
    options.timeout = std::chrono::seconds(300);
    ExecutableRun result = testing::runExecutable(ORVANEL_EXECUTABLE, arguments, options);
    EXPECT_FALSE(result.timedOut);
    // Whatever happened, no import folder is left behind.
    const stdfs::path shared = tmp() / "Orvanel3DRender";
    if (stdfs::exists(shared)) {
      EXPECT_TRUE(stdfs::is_empty(shared)) << "import folder left in " << shared;
    }
    return result;
  }

  // Renders successfully and returns the decoded PNG.
  image::RgbaImage render(const std::string& name, std::vector<std::string> options) {
    const stdfs::path output = root() / name;
    std::vector<std::string> arguments = {model().string(), "--output", output.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ExecutableRun result = run(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    return readPng(output);
  }

 private:
  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("render-e2e-");
  stdfs::path model_;
};

TEST_F(RenderEndToEndTest, BackgroundPixelsAreExact) {
  struct Case {
    std::vector<std::string> options;
    std::array<int, 4> background;
  };
  const Case cases[] = {
      {{}, kClear},
      {{"--background", "transparent"}, kClear},
      {{"--background", "#336699"}, {0x33, 0x66, 0x99, 255}},
  };
  int index = 0;
  for (const Case& c : cases) {
    std::vector<std::string> options = {"--width", "160", "--height", "120"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const image::RgbaImage image = render("bg-" + std::to_string(index++) + ".png", options);
    ASSERT_EQ(image.width, 160);
    ASSERT_EQ(image.height, 120);
    for (const auto& [x, y] : {std::pair{0, 0}, {159, 0}, {0, 119}, {159, 119}}) {
      EXPECT_EQ(pixelAt(image, x, y), c.background);
    }
    const auto model = boundsOfPixelsUnlike(image, c.background);
    ASSERT_TRUE(model) << "nothing drawn";
    // The automatic fit keeps the model inside the frame.
    EXPECT_GT(model->left, 0);
    EXPECT_LT(model->right, 159);
  }
}

// The box corners of the hinged box (body and closed door) seen through a pinhole camera at
// (0, 0.75, 6) looking along -Z with a vertical field of view of 40 degrees.
PixelBounds projectedBounds(int width, int height) {
  const double halfHeight = std::tan(40.0 / 2 * std::numbers::pi / 180);
  const double halfWidth = halfHeight * width / height;
  const double boxes[2][2][3] = {{{-1, 0, -0.8}, {1, 1.5, 0.8}},
                                 {{-0.95, 0.05, 0.8}, {0.95, 1.45, 0.9}}};
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const auto& box : boxes) {
    for (int corner = 0; corner < 8; ++corner) {
      const double x = box[corner & 1][0];
      const double y = box[(corner >> 1) & 1][1] - 0.75;
      const double z = 6 - box[(corner >> 2) & 1][2];
      const double px = (x / z / halfWidth + 1) / 2 * width;
      const double py = (1 - y / z / halfHeight) / 2 * height;
      left = std::min(left, px);
      right = std::max(right, px);
      top = std::min(top, py);
      bottom = std::max(bottom, py);
    }
  }
  // Pixel (i) covers [i, i + 1): the last covered pixel is the one holding the far edge.
  return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
          static_cast<int>(std::lround(right)) - 1, static_cast<int>(std::lround(bottom)) - 1};
}

TEST_F(RenderEndToEndTest, SilhouetteMatchesTheProjection) {
  const image::RgbaImage image =
      render("silhouette.png", {"--width", "400", "--height", "300", "--camera-position",
                                "0,0.75,6", "--camera-target", "0,0.75,0", "--fov", "40"});
  const auto drawn = boundsOfPixelsUnlike(image, kClear);
  ASSERT_TRUE(drawn);
  const PixelBounds expected = projectedBounds(400, 300);
  EXPECT_NEAR(drawn->left, expected.left, 1);
  EXPECT_NEAR(drawn->right, expected.right, 1);
  EXPECT_NEAR(drawn->top, expected.top, 1);
  EXPECT_NEAR(drawn->bottom, expected.bottom, 1);
}

// (The command line refuses a preset together with other camera options, so the preset's
// precedence shows as the preset alone setting the whole camera.)
TEST_F(RenderEndToEndTest, CameraPresetSetsTheWholeCamera) {
  const stdfs::path preset = root() / "preset.json";
  std::ofstream(preset) << R"({"schema": "orvanel-camera-preset", "version": 1,
    "name": "Front", "coordinateSpace": "scene",
    "camera": {"position": {"x": 0, "y": 0.75, "z": 6}, "eulerAngles": {"x": 0, "y": 0,
    "z": 0}, "target": {"x": 0, "y": 0, "z": -100}, "fieldOfView": 40}})";
  const std::vector<std::string> size = {"--width", "400", "--height", "300"};
  auto with = [&](std::vector<std::string> options) {
    options.insert(options.end(), size.begin(), size.end());
    return options;
  };
  const image::RgbaImage fromPreset = render("preset.png", with({"--camera-preset", preset}));
  const image::RgbaImage fromOptions =
      render("options.png",
             with({"--camera-position", "0,0.75,6", "--camera-target", "0,0.75,0", "--fov", "40"}));
  EXPECT_EQ(fromPreset.pixels, fromOptions.pixels);
  const image::RgbaImage automatic = render("auto.png", with({}));
  EXPECT_NE(fromPreset.pixels, automatic.pixels);
}

TEST_F(RenderEndToEndTest, FieldOfViewAloneKeepsTheFittedCamera) {
  const image::RgbaImage fitted = render("fitted.png", {"--width", "300", "--height", "300"});
  const image::RgbaImage narrow =
      render("narrow.png", {"--width", "300", "--height", "300", "--fov", "20"});
  const auto a = boundsOfPixelsUnlike(fitted, kClear);
  const auto b = boundsOfPixelsUnlike(narrow, kClear);
  ASSERT_TRUE(a && b);
  // Same position and target: the narrower angle only magnifies the view.
  EXPECT_LT(b->left, a->left);
  EXPECT_GT(b->right, a->right);
}

TEST_F(RenderEndToEndTest, ContactSheetGuttersCarryTheExactBackground) {
  const std::array<int, 4> red = {255, 0, 0, 255};
  const image::RgbaImage sheet = render(
      "sheet.png",
      {"--layout", "contact-4", "--width", "512", "--height", "384", "--background", "#ff0000"});
  ASSERT_EQ(sheet.width, 512);
  const auto frames = ContactSheetGeometry::frames(ModelRenderLayout::contact4,
                                                   ContactSheetArrangement::grid, 512, 384);
  auto insideFrame = [&](int x, int y) {
    for (const image::CanvasRect& frame : frames) {
      const int top = 384 - frame.y - frame.height;
      if (x >= frame.x && x < frame.x + frame.width && y >= top && y < top + frame.height) {
        return true;
      }
    }
    return false;
  };
  int gutterPixels = 0;
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      if (!insideFrame(x, y)) {
        ++gutterPixels;
        ASSERT_EQ(pixelAt(sheet, x, y), red) << x << "," << y;
      }
    }
  }
  EXPECT_GT(gutterPixels, 0);
  for (const image::CanvasRect& frame : frames) {
    const int top = 384 - frame.y - frame.height;
    const PixelBounds tile{frame.x, top, frame.x + frame.width - 1, top + frame.height - 1};
    const auto model = boundsOfPixelsUnlike(sheet, red, tile);
    ASSERT_TRUE(model) << "empty tile at " << frame.x << "," << top;
    const double tileCentre = frame.x + frame.width / 2.0;
    EXPECT_NEAR((model->left + model->right + 1) / 2.0, tileCentre, 3);
    const double tileMiddle = top + frame.height / 2.0;
    EXPECT_NEAR((model->top + model->bottom + 1) / 2.0, tileMiddle, 3);
  }
}

TEST_F(RenderEndToEndTest, OutputIsCreatedWithItsFoldersAndReplacedWhole) {
  const stdfs::path nested = root() / "a" / "b" / "view.png";
  ExecutableRun result =
      run({model().string(), "--output", nested.string(), "--width", "64", "--height", "64"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(readPng(nested).width, 64);

  const stdfs::path existing = root() / "existing.png";
  std::ofstream(existing) << std::string(1'000'000, 'x');
  result =
      run({model().string(), "--output", existing.string(), "--width", "32", "--height", "32"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_LT(stdfs::file_size(existing), 1'000'000u);
  EXPECT_EQ(readPng(existing).width, 32);

  // A failing run leaves the existing output as it was.
  std::ofstream(existing, std::ios::trunc) << "keep";
  result = run({(root() / "missing.glb").string(), "--output", existing.string()});
  EXPECT_EQ(result.exitStatus, 1);
  std::ifstream in(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

TEST_F(RenderEndToEndTest, AnUnsafeSharedImportFolderIsPassedForTheAccountsOwn) {
  // Another account could tamper with a folder it may write to: this account renders in a
  // folder of its own beside it.
  const stdfs::path shared = tmp() / "Orvanel3DRender";
  stdfs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const stdfs::path own = tmp() / ("Orvanel3DRender-" + std::to_string(::geteuid()));
  ExecutableRun result = run({model().string(), "--output", (root() / "x.png").string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_TRUE(stdfs::is_regular_file(root() / "x.png"));
  EXPECT_TRUE(stdfs::is_directory(own));
  EXPECT_TRUE(stdfs::is_empty(own));

  // When the account's own folder is unsafe too, the run fails and says how to choose another.
  ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
  result = run({model().string(), "--output", (root() / "y.png").string()});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardError.find(own.string() + " (used because"), std::string::npos)
      << result.standardError;
  EXPECT_NE(result.standardError.find("set TMPDIR"), std::string::npos) << result.standardError;
  EXPECT_FALSE(stdfs::exists(root() / "y.png"));
}

TEST_F(RenderEndToEndTest, RelativeTemporaryFolderIsTakenFromTheWorkingDirectory) {
  testing::ExecutableRunOptions options;
  options.workingDirectory = root();
  options.environment = {{"TMPDIR", "tmp"}};
  const ExecutableRun result = testing::runExecutable(
      ORVANEL_EXECUTABLE, {model().string(), "--output", "relative.png"}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_TRUE(stdfs::is_regular_file(root() / "relative.png"));
  EXPECT_TRUE(stdfs::is_empty(tmp() / "Orvanel3DRender"));
}

int pixelsUnlike(const image::RgbaImage& image, const std::array<int, 4>& background) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      count += pixelAt(image, x, y) != background ? 1 : 0;
    }
  }
  return count;
}

// A run shows the import's diagnostics before it loads the model and renders, not once the
// output is in place: the run is stopped the moment its first diagnostic arrives, and the
// output's folder holds nothing yet.
TEST_F(RenderEndToEndTest, DiagnosticsReachStandardErrorBeforeTheOutputExists) {
  testing::GltfDocumentBuilder builder;
  builder.manifest()["images"] = nlohmann::json::array({{{"uri", "missing.png"}}});
  builder.manifest()["textures"] = nlohmann::json::array({{{"source", 0}}});
  builder.manifest()["materials"] =
      nlohmann::json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
  const int mesh = builder.addMesh(builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3"), -1, 4, 0,
                                   {{"TEXCOORD_0", builder.addFloats({0, 0, 1, 0, 0, 1}, "VEC2")}});
  builder.setScene({builder.addNode({{"mesh", mesh}})});
  const stdfs::path model = root() / "textured.gltf";
  std::ofstream(model) << builder.gltfWithDataUri();
  const stdfs::path folder = root() / "out";
  stdfs::create_directory(folder);

  std::vector<stdfs::path> presentAtFirstDiagnostic;
  testing::ExecutableRunOptions options;
  options.whenStandardErrorBegins = [&](pid_t child) {
    kill(child, SIGSTOP);
    for (const auto& entry : stdfs::directory_iterator(folder)) {
      presentAtFirstDiagnostic.push_back(entry.path());
    }
    kill(child, SIGCONT);
  };
  const ExecutableRun result =
      run({model.string(), "--output", (folder / "view.png").string()}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError,
            "orvanel-render: warning [resource.missing]: glTF resource 'missing.png' was not "
            "found.\n");
  EXPECT_TRUE(presentAtFirstDiagnostic.empty()) << presentAtFirstDiagnostic.front();
  EXPECT_TRUE(stdfs::exists(folder / "view.png"));
}

TEST_F(RenderEndToEndTest, AModelTwentyThousandUnitsAcrossIsDrawnWhole) {
  // A cube from -10,000 to 10,000 on every axis, its one node named for the part selector.
  testing::GltfDocumentBuilder builder;
  std::vector<float> corners;
  for (int corner = 0; corner < 8; ++corner) {
    for (int axis = 0; axis < 3; ++axis) {
      corners.push_back((corner >> axis) & 1 ? 10000.0f : -10000.0f);
    }
  }
  const int positions = builder.addFloats(corners, "VEC3");
  const int indices = builder.addIndices({0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                          2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
  builder.setScene(
      {builder.addNode({{"name", "Giant"}, {"mesh", builder.addMesh(positions, indices)}})});
  const stdfs::path model = root() / "giant.glb";
  std::ofstream(model, std::ios::binary) << builder.glb();

  // Every road places its own camera: the fitted one, a given one, the contact sheet's and a
  // posed part's. With the far plane fixed at 10,000 each picture came out empty.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--camera-position", "0,0,40000", "--camera-target", "0,0,0"},
      {"--layout", "contact-4"},
      {"--rotate-part", "Giant", "y=30"},
  };
  int index = 0;
  for (const std::vector<std::string>& options : cases) {
    SCOPED_TRACE(index);
    const stdfs::path output = root() / ("giant-" + std::to_string(index++) + ".png");
    std::vector<std::string> arguments = {
        model.string(), "--output", output.string(), "--width", "200", "--height", "200"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ExecutableRun result = run(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const image::RgbaImage image = readPng(output);
    EXPECT_GT(pixelsUnlike(image, kClear), image.width * image.height / 10);
  }
}

TEST_F(RenderEndToEndTest, AnInventoryPastItsLimitIsRefusedWithNothingOnStandardOutput) {
  // A chain of 6,000 nodes, each the only child of the one before: every part spells its whole
  // path and its parent's, some 430 MB of inventory from a GLB of a few hundred kilobytes.
  constexpr int kDepth = 6000;
  testing::GltfDocumentBuilder builder;
  const int mesh = builder.addTriangleMesh();
  for (int i = 0; i < kDepth; ++i) {
    builder.addNode(i + 1 < kDepth ? nlohmann::json{{"children", nlohmann::json::array({i + 1})}}
                                   : nlohmann::json{{"mesh", mesh}});
  }
  builder.setScene({0});
  const stdfs::path model = root() / "chain.glb";
  std::ofstream(model, std::ios::binary) << builder.glb();

  const ExecutableRun result = run({model.string(), "--list-parts"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_NE(result.standardError.find("The part inventory of this model would be larger than "
                                      "256 MiB; its part hierarchy is too large or too deep to "
                                      "list."),
            std::string::npos)
      << result.standardError;
}

TEST_F(RenderEndToEndTest, APngBeyondTheFileSizeLimitIsRemoved) {
  const stdfs::path parent = root() / "out";
  stdfs::create_directory(parent);
  auto arguments = [&](const stdfs::path& output) {
    return std::vector<std::string>{model().string(), "--output", output.string(), "--width",
                                    "1024",           "--height", "1024"};
  };
  const ExecutableRun measured = run(arguments(root() / "measured.png"));
  ASSERT_EQ(measured.exitStatus, 0) << measured.standardError;
  // The staged model fits in the limit, the picture does not.
  const auto modelSize = stdfs::file_size(model());
  ASSERT_GT(stdfs::file_size(root() / "measured.png"), modelSize);

  // SIGXFSZ keeps its default action in the child: the program itself must ignore it.
  testing::ExecutableRunOptions limited;
  limited.fileSizeLimit = modelSize;
  limited.childIgnoresFileSizeSignal = false;
  const ExecutableRun failed = run(arguments(parent / "picture.png"), limited);
  EXPECT_EQ(failed.exitStatus, 1);
  EXPECT_NE(failed.standardError.find("File too large"), std::string::npos) << failed.standardError;
  EXPECT_TRUE(stdfs::is_empty(parent));
}

// The process writes only its output and its import folder: the driver keeps no shader cache
// under the user's home, even where the environment asks it to.
TEST_F(RenderEndToEndTest, TheDriverKeepsNoShaderCache) {
  const stdfs::path home = root() / "home";
  stdfs::create_directories(home / "cache");
  testing::ExecutableRunOptions options;
  options.environment = {{"HOME", home.string()},
                         {"XDG_CACHE_HOME", (home / "cache").string()},
                         {"MESA_SHADER_CACHE_DISABLE", "false"}};
  const ExecutableRun result =
      run({model().string(), "--output", (root() / "a.png").string()}, options);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_TRUE(stdfs::is_empty(home / "cache"));
  EXPECT_EQ(std::distance(stdfs::directory_iterator(home), stdfs::directory_iterator()), 1);
}

}  // namespace
}  // namespace orvanel
