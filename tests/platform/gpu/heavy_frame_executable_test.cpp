// The built program on models whose frames cost far more to draw than to read: quads stacked one
// behind the other, each covering most of the picture. Past the frame's allowance the run fails
// with one sentence before anything is drawn; below it, a run interrupted while it draws ends by
// the signal, prints nothing of its own, writes no picture and leaves no import folder behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/memory/work_budget.h"
#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

// `count` opaque quads one behind the other in one mesh, the later ones nearer the front view's
// camera (so each is drawn over the last), with an optional extension the renderer does not draw:
// the load warns about it just before the picture is drawn.
std::string stackedQuads(int count) {
  testing::GltfDocumentBuilder builder;
  std::vector<float> positions;
  std::vector<std::uint16_t> indices;
  for (int i = 0; i < count; ++i) {
    const float z = 0.0005f * float(i);
    positions.insert(positions.end(), {-1, -1, z, 1, -1, z, 1, 1, z, -1, 1, z});
    const auto base = static_cast<std::uint16_t>(4 * i);
    indices.insert(
        indices.end(),
        {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), base,
         static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)});
  }
  const int mesh =
      builder.addMesh(builder.addFloats(positions, "VEC3"), builder.addIndices(indices));
  builder.setScene({builder.addNode({{"mesh", mesh}})});
  builder.manifest()["extensionsUsed"] = {"EXT_orvanel_not_drawn"};
  return builder.glb();
}

constexpr const char* kIgnoredExtension =
    "orvanel-render: warning [gltf.extension-ignored]: Optional glTF extension "
    "'EXT_orvanel_not_drawn' is not rendered.\n";

class HeavyFrameExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.makeFolder("tmp"); }

  testing::ExecutableRun run(const std::string& modelBytes,
                             testing::ExecutableRunOptions options = {}) {
    const stdfs::path model = dir_.writeFile("stack.glb", modelBytes);
    options.environment = {{"TMPDIR", (dir_.path() / "tmp").string()}};
    options.timeout = std::chrono::seconds(300);
    testing::ExecutableRun result = testing::runExecutable(
        ORVANEL_EXECUTABLE, {model.string(), "--output", output().string()}, options);
    EXPECT_FALSE(stdfs::exists(output()));
    EXPECT_TRUE(stdfs::is_empty(dir_.path() / "tmp" / "Orvanel3DRender"));
    return result;
  }

  stdfs::path output() const { return dir_.path() / "out.png"; }

 private:
  testing::TemporaryTestDirectory dir_;
};

TEST_F(HeavyFrameExecutableTest, AFrameCoveringTooMuchIsRefusedWithOneSentence) {
  // 2,000 quads of some 700,000 pixels each in a 1024 × 1024 picture.
  const testing::ExecutableRun result = run(stackedQuads(2000));
  EXPECT_EQ(result.exitStatus, 1);
  memory::WorkBudget oneView;
  oneView.addFramePixels(1024 * 1024);
  const std::uint64_t limit = oneView.limit(memory::WorkBudget::Measure::coveredPixels);
  const std::string sentence =
      "orvanel-render: The model could not be drawn: its picture would "
      "cover more than " +
      std::to_string(limit) +
      " pixels, counting each surface drawn over another, the most a "
      "picture of its size may cover.\n\n";
  EXPECT_EQ(result.standardError.rfind(std::string(kIgnoredExtension) + sentence, 0), 0u)
      << result.standardError;
}

TEST_F(HeavyFrameExecutableTest, ASignalWhileAFrameIsDrawnEndsTheRunSilently) {
  // 150 quads: within the allowance, seconds of drawing.
  testing::ExecutableRunOptions options;
  options.whenStandardErrorBegins = [](pid_t child) { kill(child, SIGTERM); };
  const testing::ExecutableRun result = run(stackedQuads(150), options);
  EXPECT_EQ(result.terminatingSignal, SIGTERM) << result.standardError;
  EXPECT_EQ(result.standardError, kIgnoredExtension);
}

}  // namespace
}  // namespace orvanel
