// Renders every model of Debian's assimp-testmodels collection that has one of the program's
// extensions, through the built executable, as a user would. Files nobody here wrote exercise
// the loaders with real exporters' quirks: each must either render a visible picture or fail
// with one clear error line, and never crash, hang or leave files behind.

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "cli/usage_text.h"
#include "support/executable_run.h"
#include "support/rendered_image_inspection.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

const stdfs::path kModelFolder = "/usr/share/assimp/models";
constexpr std::array<std::string_view, 7> kExtensions = {"fbx", "obj", "dae", "gltf",
                                                         "glb", "stl", "ply"};
// An unusual colour, so "differs from the background" is a plain byte comparison.
constexpr std::string_view kBackgroundOption = "#2E1F3D";
constexpr std::array<int, 4> kBackground = {0x2E, 0x1F, 0x3D, 0xFF};
constexpr int kSide = 96;

struct SmokeModel {
  /// Path below the model folder; empty when the folder is not installed.
  stdfs::path relative;
  /// A test name made of the path's letters and digits.
  std::string name;
};

void PrintTo(const SmokeModel& model, std::ostream* out) {
  *out << model.relative;
}

// Options that make an otherwise blank picture show the geometry: plain grey materials, or six
// double-sided views.
constexpr std::array<std::string_view, 2> kUntextured = {"--surface", "untextured"};
constexpr std::array<std::string_view, 2> kSixViews = {"--layout", "contact-6"};
constexpr std::array<std::string_view, 4> kSixUntexturedViews = {"--layout", "contact-6",
                                                                 "--surface", "untextured"};

struct KnownBlankRender {
  std::string_view relative;
  std::string_view reason;
  /// Options under which the same file must show something; empty when nothing can.
  std::span<const std::string_view> showsWith;
};

// Files that load and render but legitimately show nothing but the background at the default
// options. Each still has to end cleanly and leave nothing behind, and where the geometry can be
// shown another way it must show then, so a loader fault cannot hide behind this list.
constexpr std::array kKnownBlankRenders = {
    // The file's own transparency makes every material fully transparent: Collada
    // <transparency> 0 with the default A_ONE mode, as Assimp reports it.
    KnownBlankRender{"Collada/earthCylindrical.DAE", "Collada transparency 0", kUntextured},
    KnownBlankRender{"Collada/regr01.dae", "Collada transparency 0", kUntextured},
    KnownBlankRender{"Collada/teapots.DAE", "Collada transparency 0", kUntextured},
    // A flat polygon in the plane x = -1.146, seen edge-on by the front camera (in the Collada
    // file its diffuse colour has alpha 0 as well).
    KnownBlankRender{"Collada/ConcavePolygon.dae", "flat polygon seen edge-on; diffuse alpha 0",
                     kSixUntexturedViews},
    KnownBlankRender{"OBJ/concave_polygon.obj", "flat polygon seen edge-on", kSixViews},
    KnownBlankRender{"OBJ/space_in_material_name.obj", "flat polygon seen edge-on", kSixViews},
    // One single-sided triangle facing away from the camera.
    KnownBlankRender{"OBJ/multiple_spaces.obj", "one triangle seen from its back", kSixViews},
    // Degenerate faces: collinear corners, or slivers below a pixel.
    KnownBlankRender{"OBJ/number_formats.obj", "one triangle with collinear corners", {}},
    KnownBlankRender{"OBJ/regr_3429812.obj", "sliver faces below a pixel", {}},
    // Vertex positions of infinity.
    KnownBlankRender{
        "glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "infinite vertex positions", {}},
};

const KnownBlankRender* knownBlankRender(const stdfs::path& relative) {
  for (const KnownBlankRender& entry : kKnownBlankRenders) {
    if (relative == entry.relative) {
      return &entry;
    }
  }
  return nullptr;
}

bool hasModelExtension(const stdfs::path& file) {
  std::string extension = file.extension().string();
  if (extension.empty()) {
    return false;
  }
  extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

std::string testNameFor(const stdfs::path& relative, std::set<std::string>& taken) {
  std::string name;
  for (const char c : relative.string()) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  const std::string stem = name;
  for (int suffix = 2; !taken.insert(name).second; ++suffix) {
    name = stem + "_" + std::to_string(suffix);
  }
  return name;
}

// Found when the test program starts (CTest discovers the cases before each run), so a changed
// collection needs no rebuild.
std::vector<SmokeModel> discoverModels() {
  std::vector<stdfs::path> files;
  std::error_code error;
  for (auto it = stdfs::recursive_directory_iterator(kModelFolder, error);
       !error && it != stdfs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && hasModelExtension(it->path())) {
      files.push_back(stdfs::relative(it->path(), kModelFolder));
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<SmokeModel> models;
  std::set<std::string> taken;
  for (const stdfs::path& file : files) {
    models.push_back({file, testNameFor(file, taken)});
  }
  if (models.empty()) {
    models.push_back({{}, "ModelsNotInstalled"});
  }
  return models;
}

std::vector<std::string> entriesOf(const stdfs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : stdfs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The description line of a failed run. Standard error must end with
// "orvanel-render: <description>", a blank line and the usage text; every line before that is a
// load diagnostic with the same prefix. Anything else (a stray report, a broken line) gives "".
std::string errorLineOf(const std::string& standardError) {
  const std::string tail = "\n\n" + usageText() + "\n";
  if (standardError.size() < tail.size() ||
      standardError.compare(standardError.size() - tail.size(), tail.size(), tail) != 0) {
    return {};
  }
  std::istringstream lines(standardError.substr(0, standardError.size() - tail.size()));
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    if (!line.starts_with("orvanel-render: ") || line.size() == 16) {
      return {};
    }
    last = line;
  }
  return last;
}

// How one run of the executable ended, once its files have been checked.
enum class RunOutcome { visible, blank, failedCleanly, broken };

std::ostream& operator<<(std::ostream& out, RunOutcome outcome) {
  constexpr std::array<std::string_view, 4> kNames = {"visible", "blank", "failed cleanly",
                                                      "broken"};
  return out << kNames[static_cast<std::size_t>(outcome)];
}

// Renders `model` with the common options and `extra` into a fresh folder and checks what the
// run left behind: on success one PNG of the requested size and nothing else, on failure a clear
// error and no output; in either case no sanitizer report and an empty import folder.
RunOutcome renderAndCheck(const stdfs::path& model, std::span<const std::string_view> extra) {
  const testing::TemporaryTestDirectory scratch;
  const stdfs::path tmp = scratch.makeFolder("tmp");
  const stdfs::path outputFolder = scratch.makeFolder("out");
  const stdfs::path output = outputFolder / "render.png";

  std::vector<std::string> arguments = {model.string(),
                                        "--output",
                                        output.string(),
                                        "--width",
                                        std::to_string(kSide),
                                        "--height",
                                        std::to_string(kSide),
                                        "--background",
                                        std::string(kBackgroundOption)};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  testing::ExecutableRunOptions options;
  options.environment = {{"TMPDIR", tmp.string()}};
  options.timeout = std::chrono::seconds(300);
  const testing::ExecutableRun run = testing::runExecutable(ORVANEL_EXECUTABLE, arguments, options);

  RunOutcome outcome = RunOutcome::broken;
  if (run.timedOut) {
    ADD_FAILURE() << "the render hung";
    return outcome;
  }
  for (const std::string_view report : {"Sanitizer", "runtime error:"}) {
    EXPECT_EQ(run.standardError.find(report), std::string::npos) << run.standardError;
  }
  if (run.exitStatus == 0) {
    EXPECT_EQ(entriesOf(outputFolder), std::vector<std::string>{"render.png"});
    const image::RgbaImage picture = testing::readPng(output);
    EXPECT_EQ(picture.width, kSide);
    EXPECT_EQ(picture.height, kSide);
    outcome = testing::boundsOfPixelsUnlike(picture, kBackground) ? RunOutcome::visible
                                                                  : RunOutcome::blank;
  } else if (run.exitStatus == 1) {
    const std::string line = errorLineOf(run.standardError);
    EXPECT_FALSE(line.empty()) << "no clear error message:\n" << run.standardError;
    EXPECT_EQ(entriesOf(outputFolder), std::vector<std::string>{});
    std::cout << "[ failed cleanly ] " << line << "\n";
    outcome = RunOutcome::failedCleanly;
  } else {
    ADD_FAILURE() << "exit status " << run.exitStatus << "\n" << run.standardError;
  }

  // The import folder may stay (it is shared between runs) but must be empty.
  for (const std::string& entry : entriesOf(tmp)) {
    EXPECT_EQ(entry, "Orvanel3DRender") << "left in TMPDIR";
  }
  EXPECT_EQ(entriesOf(tmp / "Orvanel3DRender"), std::vector<std::string>{});
  return outcome;
}

class AssimpModelSmokeTest : public ::testing::TestWithParam<SmokeModel> {};

TEST_P(AssimpModelSmokeTest, RendersOrFailsCleanly) {
  const SmokeModel& model = GetParam();
  if (model.relative.empty()) {
    GTEST_SKIP() << "no models under " << kModelFolder << " (package assimp-testmodels)";
  }
  const RunOutcome outcome = renderAndCheck(kModelFolder / model.relative, {});
  const KnownBlankRender* known = knownBlankRender(model.relative);
  if (outcome == RunOutcome::blank && known != nullptr) {
    std::cout << "[ known blank ] " << known->reason << "\n";
    if (!known->showsWith.empty()) {
      EXPECT_EQ(renderAndCheck(kModelFolder / model.relative, known->showsWith),
                RunOutcome::visible)
          << "the geometry does not show with the other options either";
    }
  } else {
    EXPECT_NE(outcome, RunOutcome::blank) << "the picture shows nothing but the background";
  }
}

INSTANTIATE_TEST_SUITE_P(AssimpTestModels, AssimpModelSmokeTest,
                         ::testing::ValuesIn(discoverModels()),
                         [](const ::testing::TestParamInfo<SmokeModel>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace orvanel
